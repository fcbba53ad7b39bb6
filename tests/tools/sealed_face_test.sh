#!/usr/bin/env bash
# The forms reach the face's properties, methods and events, never the toolkit's side
# of it: code written as a form calls each entry point of the toolkit and must not
# compile, while the same code using the face as the forms do compiles.
# Usage: sealed_face_test.sh SOURCE-FOLDER C++-COMPILER
set -euo pipefail
source=$1
compiler=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# compiles HEADER CLASS STATEMENT: whether a form's function with `x` of that class compiles.
compiles() {
    printf 'class QWidget;\n#include "platform/%s.h"\nvoid form(platform::%s& x, QWidget* w)\n{\n    (void)w;\n    %s;\n}\n' \
        "$1" "$2" "$3" >"$work/form.cpp"
    "$compiler" -std=c++20 -fsyntax-only -I"$source" "$work/form.cpp" 2>"$work/said"
}
refused() {
    ! compiles "$@" || fail "a form may call $2: $3"
    grep -q "private\|protected" "$work/said" || fail "$2: $3 failed otherwise: $(cat "$work/said")"
}
allowed() {
    compiles "$@" || fail "a form may not use $2: $3: $(cat "$work/said")"
}

allowed CommandButton CommandButton 'x.onClick = [] {}; x.setCaption("&Ok")'
allowed Window Window 'x.onClick = [] {}; x.setTabOrder({}); x.Show()'
allowed PictureControl PictureControl 'x.onMouseMove = [](int, int, float, float) {}; x.move(0, 0)'
allowed Timer Timer 'x.onTimer = [] {}; x.setInterval(50)'
refused CommandButton CommandButton 'x.raiseClick()'
refused TextBox TextBox 'x.textEdited("typed")'
refused ComboBox ComboBox 'x.textEdited("typed")'
refused ComboBox ComboBox 'x.itemChosen(0)'
refused DirListBox DirListBox 'x.entryOpened("/")'
refused DriveListBox DriveListBox 'x.entryPicked(0)'
refused FileListBox FileListBox 'x.entrySelected(0)'
refused FileListBox FileListBox 'x.entryClicked(0)'
refused FileListBox FileListBox 'x.entryDoubleClicked(0)'
refused PictureControl PictureControl 'x.raiseClick()'
refused PictureControl PictureControl 'x.raiseMouseDown(1, 0, 0, 0)'
refused PictureControl PictureControl 'x.raiseMouseMove(1, 0, 0, 0)'
refused Control Control '(void)x.widget()'
refused Control Control '(void)x.owner()'
refused Control Control 'x.realize()'
refused Control Control 'x.unrealize()'
refused Control Control 'x.refreshGeometry()'
refused HostWindow HostWindow 'x.adopt(*w)'
refused Picture Picture '(void)x.data()'
refused Picture Picture 'x = platform::Picture(nullptr)'
refused Timer Timer 'x.fire()'
refused Timer Timer 'x.update()'
refused Timer Timer 'x.detachOwner()'
refused Window Window '(void)x.widget()'
refused Window Window 'x.closeAtEnd()'
refused Window Window '(void)x.acceptsEvents()'
refused Window Window 'x.addBackColorFollower(x)'
echo "the toolkit's side of the face is closed to the forms"
