# Refuses an X header included anywhere but platform/x11/, the one room that speaks to X:
#   cmake -DSOURCE=<tree> -DFOLDERS=<folder;...> -P x_headers.cmake
# Qt is kept inside platform/ by the include paths; X's headers lie on the system's own
# path, where any file would find them, so the sources themselves are read.
set(patterns)
foreach(folder IN LISTS FOLDERS)
  foreach(extension IN ITEMS c cc cpp cxx h hh hpp hxx)
    list(APPEND patterns "${SOURCE}/${folder}/*.${extension}")
  endforeach()
endforeach()
file(GLOB_RECURSE files RELATIVE "${SOURCE}" ${patterns})
set(offenders)
foreach(file IN LISTS files)
  # bench/ holds X clients of its own (the floor replay), beside the program, not in it.
  if(file MATCHES "^(platform/x11|bench)/")
    continue()
  endif()
  file(STRINGS "${SOURCE}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](xcb|X11)/")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND offenders "  ${file}: ${line}")
  endforeach()
endforeach()
if(offenders)
  list(JOIN offenders "\n" offenders)
  message(FATAL_ERROR "X headers belong in platform/x11/ alone, which the rest reaches through its "
                      "headers:\n${offenders}")
endif()
