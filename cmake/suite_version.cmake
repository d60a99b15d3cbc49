# The suite's one version and product name. Every DLL and program built by suite_plugin or
# suite_program carries them in a VERSIONINFO resource, beside its own file version and
# description; the installer takes them from here too.
set(SUITE_VERSION 1.0.0)
set(SUITE_PRODUCT "Winamp plug-in suite")

# "1.01" -> "1,1,0,0": the four numbers of a fixed version field (missing parts are 0).
function(suite_version_numbers version out)
  string(REPLACE "." ";" parts "${version}")
  set(numbers "")
  foreach(i RANGE 3)
    list(LENGTH parts n)
    if(i LESS n)
      list(GET parts ${i} part)
      math(EXPR part "${part}")  # drops leading zeros: "01" -> 1
    else()
      set(part 0)
    endif()
    list(APPEND numbers ${part})
  endforeach()
  string(REPLACE ";" "," numbers "${numbers}")
  set(${out} ${numbers} PARENT_SCOPE)
endfunction()

# Adds the generated VERSIONINFO resource to `target`, whose file is `file_name`. `kind` is
# VFT_DLL or VFT_APP; `description` defaults to the file name, `version` (the deliverable's own,
# where it has one) to the suite's.
function(suite_version_resource target file_name kind description version)
  if(NOT description)
    set(description ${file_name})
  endif()
  if(NOT version)
    set(version ${SUITE_VERSION})
  endif()
  suite_version_numbers(${version} VERSION_NUMBERS)
  suite_version_numbers(${SUITE_VERSION} SUITE_VERSION_NUMBERS)
  # A double quote inside a resource string is written twice.
  string(REPLACE "\"" "\"\"" DESCRIPTION "${description}")
  set(FILE_VERSION ${version})
  set(FILE_NAME ${file_name})
  set(FILE_TYPE ${kind})
  set(INTERNAL_NAME ${target})
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
