# Lays out the program folder from Resources/. Files that the program itself
# rewrites (its own ini file) are copied only when missing, so a rebuild keeps
# the user's settings.
file(GLOB_RECURSE files RELATIVE "${SRC}" "${SRC}/*")
foreach(f ${files})
  set(dst "${DST}/${f}")
  get_filename_component(dir "${dst}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  if(f STREQUAL "workprogram.ini")
    if(NOT EXISTS "${dst}")
      configure_file("${SRC}/${f}" "${dst}" COPYONLY)
    endif()
  else()
    file(COPY_FILE "${SRC}/${f}" "${dst}" ONLY_IF_DIFFERENT)
  endif()
endforeach()
