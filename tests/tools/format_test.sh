#!/usr/bin/env bash
# Every C++ file of the tree laid out as .clang-format says, by the clang-format given (the
# version the layout was made with). Files that git ignores (the build folders, and in them
# the generated headers) are left out.
# Usage: format_test.sh SOURCE-FOLDER CLANG-FORMAT
set -euo pipefail
cd "$1"
format=$2
files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    while IFS= read -r -d '' file; do
        [ -f "$file" ] && files+=("$file")
    done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    # A copy of the tree without its history: the folders that hold the sources.
    while IFS= read -r -d '' file; do
        files+=("$file")
    done < <(find app bench hack platform resources saver settings settings_dialog startup tests \
                  -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
((${#files[@]})) || { echo "FAIL: no C++ files found" >&2; exit 1; }
"$format" --dry-run -Werror "${files[@]}"
echo "${#files[@]} files laid out as .clang-format says"
