# The one rule for folders: every .cpp below a folder belongs to that folder's library, except
# below a subfolder with a CMakeLists.txt of its own, which builds its files itself (a library, a
# tool or a suite of its own) and is added by zeph_add_subfolders. So a new folder of sources joins
# its library with no edit here, and a file that no target builds stops the configure
# (zeph_check_every_source_built).

# The .cpp files below `dir` (absolute), leaving out those below a subfolder that has a
# CMakeLists.txt of its own.
function(zeph_sources out dir)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
  file(GLOB_RECURSE own_lists ${dir}/*/CMakeLists.txt)
  foreach(list ${own_lists})
    get_filename_component(own ${list} DIRECTORY)
    list(FILTER found EXCLUDE REGEX "^${own}/")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zeph_library(<name> [DIRS <folders>…] DEPS <libraries>…): one library of every .cpp below the
# given folders (default: this CMakeLists.txt's own), by the rule above. The files of
# ZEPH_WEB_NATIVE_ONLY (paths from the top folder) are left out of the browser build.
function(zeph_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS .)
  endif()
  set(srcs)
  foreach(dir ${ARG_DIRS})
    get_filename_component(abs ${CMAKE_CURRENT_SOURCE_DIR}/${dir} ABSOLUTE)
    zeph_sources(found ${abs})
    list(APPEND srcs ${found})
  endforeach()
  if(ZEPH_WEB)
    foreach(native ${ZEPH_WEB_NATIVE_ONLY})
      list(REMOVE_ITEM srcs ${CMAKE_SOURCE_DIR}/${native})
    endforeach()
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Adds every immediate subfolder of `dir` that has a CMakeLists.txt.
function(zeph_add_subfolders dir)
  file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*)
  foreach(child ${children})
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Every target defined in `dir` or any folder below it, into `out`.
function(zeph_targets_below dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    zeph_targets_below(${sub} more)
    list(APPEND found ${more})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Every target's sources below `dir`, as absolute paths, into `out`.
function(zeph_built_sources dir out)
  set(built)
  zeph_targets_below(${dir} targets)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(srcs ${target} SOURCES)
    get_target_property(src_dir ${target} SOURCE_DIR)
    foreach(src ${srcs})
      if(NOT IS_ABSOLUTE ${src})
        set(src ${src_dir}/${src})
      endif()
      get_filename_component(src ${src} ABSOLUTE)
      list(APPEND built ${src})
    endforeach()
  endforeach()
  set(${out} ${built} PARENT_SCOPE)
endfunction()

# Stops the configure when a .cpp of the given top folders is built by no target: a folder left
# out, a CMakeLists.txt that nothing adds. `SKIP` names folders that this configuration leaves out
# on purpose (the window front end when it is off).
function(zeph_check_every_source_built)
  cmake_parse_arguments(ARG "" "" "DIRS;SKIP" ${ARGN})
  zeph_built_sources(${CMAKE_SOURCE_DIR} built)
  set(missing)
  foreach(dir ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(skip ${ARG_SKIP})
      list(FILTER found EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${skip}(/|$)")
    endforeach()
    foreach(src ${found})
      if(NOT src IN_LIST built)
        file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
        list(APPEND missing ${rel})
      endif()
    endforeach()
  endforeach()
  if(missing)
    list(JOIN missing "\n  " text)
    message(FATAL_ERROR "No target builds these files; give their folder a CMakeLists.txt or move them into "
                        "a library's folder:\n  ${text}")
  endif()
endfunction()
