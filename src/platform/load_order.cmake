# Where the dynamic loader finds WebKit's speech libraries at start. WebKitGTK links Flite and its
# voices, and one voice (cmu_time_awb) binds some 31,000 symbols of its own data as it loads. The
# loader looks every symbol up from the front of the program's search list, where Flite came after
# all the libraries the program names and theirs: those lookups took 18 ms of each start, a quarter
# of the time before main(). Named first, Flite's libraries are found at once. None of them defines
# a symbol that another library of the program defines, so no symbol binds elsewhere.
# Left out where WebKit links no Flite, and in sanitized builds, whose runtime must load first.
if(KAVRI_SANITIZE OR NOT CMAKE_READELF)
  return()
endif()
# The library pkg-config found for WebKit (CMakeLists.txt beside this file).
set(webkit_library ${WEBKIT_LINK_LIBRARIES})
list(FILTER webkit_library INCLUDE REGEX "/libwebkit2gtk-4\\.1\\.so$")
if(NOT webkit_library)
  return()
endif()
execute_process(COMMAND ${CMAKE_READELF} -d ${webkit_library}
                OUTPUT_VARIABLE webkit_dynamic ERROR_QUIET)
string(REGEX MATCHALL "\\[libflite[^]]*\\]" flite_names "${webkit_dynamic}")
set(flite_paths "")
foreach(name IN LISTS flite_names)
  string(REGEX REPLACE "^\\[(.*)\\]$" "\\1" name "${name}")
  find_library(flite_path NAMES ${name} HINTS ${WEBKIT_LIBRARY_DIRS} NO_CACHE)
  if(flite_path)
    list(APPEND flite_paths ${flite_path})
  endif()
  unset(flite_path)
endforeach()
if(flite_paths)
  list(JOIN flite_paths " " flite_line)
  # Link options come before the objects and libraries on the line, so these are named first.
  target_link_options(kavri_platform INTERFACE
    "SHELL:-Wl,--push-state,--no-as-needed ${flite_line} -Wl,--pop-state")
endif()
