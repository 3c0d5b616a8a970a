# The browser build (emcmake, ZEPH_WEB): the libraries that the native build finds on the system
# come from ZEPH_WEB_DEPS (scripts/install-web-deps), under the same target names, so that the
# folders' CMakeLists.txt link them unchanged.

set(ZEPH_WEB_DEPS "${CMAKE_SOURCE_DIR}/build-web/deps" CACHE PATH "Libraries built for WebAssembly")
if(NOT EXISTS "${ZEPH_WEB_DEPS}/lib/libsqlite3.a")
  message(FATAL_ERROR "No libraries for the browser build in ${ZEPH_WEB_DEPS}: run scripts/install-web-deps")
endif()

# Every object shares its memory with the worker threads (the advert network's, the network
# package's): compiled and linked with -pthread, as the libraries were.
add_compile_options(-pthread)
add_link_options(-pthread)
# clang 14's coroutine splitting crashes at -O2 and above on some of the game's sequences: the
# browser build is optimised at -O1 (floating point is exact IEEE at every level: the same bits).
set(CMAKE_CXX_FLAGS_RELEASE "-O1 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O1 -DNDEBUG" CACHE STRING "" FORCE)
# Standard headers that emscripten's C++ library lacks (cmake/web-include).
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/cmake/web-include)

function(zeph_web_library target)
  cmake_parse_arguments(ARG "" "INCLUDE" "LIBS" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libs)
  foreach(lib ${ARG_LIBS})
    list(APPEND libs "${ZEPH_WEB_DEPS}/lib/lib${lib}.a")
  endforeach()
  if(NOT ARG_INCLUDE)
    set(ARG_INCLUDE "${ZEPH_WEB_DEPS}/include")
  endif()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${ARG_INCLUDE}"
                                             INTERFACE_LINK_LIBRARIES "${libs}")
endfunction()

zeph_web_library(Threads::Threads)
zeph_web_library(glm::glm)
zeph_web_library(nlohmann_json::nlohmann_json)
zeph_web_library(CLI11::CLI11)
zeph_web_library(SQLite::SQLite3 LIBS sqlite3)
zeph_web_library(ZLIB::ZLIB LIBS z)
zeph_web_library(OpenSSL::Crypto LIBS crypto)
zeph_web_library(pugixml::pugixml LIBS pugixml)
# Bullet's libraries in the order they depend on each other.
zeph_web_library(PkgConfig::BULLET INCLUDE "${ZEPH_WEB_DEPS}/include/bullet"
                 LIBS BulletDynamics BulletCollision LinearMath)
zeph_web_library(PkgConfig::LUA INCLUDE "${ZEPH_WEB_DEPS}/include/lua5.4" LIBS lua5.4)
zeph_web_library(PkgConfig::LIBZIP LIBS zip z)
# Used only by code the browser build leaves out (app/content_server.cpp's server).
zeph_web_library(PkgConfig::CPPHTTPLIB)

# The folders' own find_package and pkg_check_modules calls find the targets above: a find module
# of each name (in the build folder, first on CMAKE_MODULE_PATH) says it is found, and
# pkg_check_modules only checks that its target exists. A package the browser build does not have
# still stops the configure, naming it.
set(zeph_web_find ${CMAKE_BINARY_DIR}/web-find)
foreach(package Threads glm SQLite3 ZLIB CURL OpenSSL nlohmann_json pugixml CLI11 GTest benchmark)
  file(WRITE ${zeph_web_find}/Find${package}.cmake "set(${package}_FOUND TRUE)\n")
endforeach()
file(WRITE ${zeph_web_find}/FindPkgConfig.cmake [=[
set(PkgConfig_FOUND TRUE)
set(PKG_CONFIG_FOUND TRUE)
function(pkg_check_modules prefix)
  if(NOT TARGET PkgConfig::${prefix})
    message(FATAL_ERROR "The browser build has no library for ${prefix}: add it to scripts/install-web-deps and cmake/web.cmake")
  endif()
  set(${prefix}_FOUND TRUE PARENT_SCOPE)
endfunction()
]=])
list(PREPEND CMAKE_MODULE_PATH ${zeph_web_find})

# Sources the browser build leaves out, from the top folder: each has a browser counterpart chosen
# where it is made (the HTTP client: framework/core/update/http_client_factory.cpp).
set(ZEPH_WEB_NATIVE_ONLY platform/io/curl_http_client.cpp)
zeph_web_library(CURL::libcurl)

# The code throws and catches C++ exceptions (the store's and the database's errors): emscripten
# leaves catching off unless asked.
add_compile_options(-fexceptions)
# <coroutine> (cmake/web-include) names the library's experimental types, which clang 14 accepts
# with a notice of their end in a later release.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>)
add_link_options(-fexceptions)

# A command-line module for node (`node zeph.js sim …`): the host's file system as it is, a pool of
# worker threads made before main (a thread started later would wait for the event loop that a
# running main never returns to), memory that grows.
function(zeph_web_executable target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  target_link_options(${target} PRIVATE -sNODERAWFS=1 -sPTHREAD_POOL_SIZE=4 -sALLOW_MEMORY_GROWTH=1
                      -sEXIT_RUNTIME=1 -sENVIRONMENT=node,worker
                      -Wno-pthreads-mem-growth)
endfunction()

# The page of our own (app/web/index.html) and the module it starts, in ${CMAKE_BINARY_DIR}/page:
# the built-in content packaged at the path the code reads it from, the game's main on a worker
# thread of its own so that the page never waits for it. Threads in a page need cross-origin
# isolation: scripts/serve-web sends the headers.
function(zeph_web_page target)
  add_executable(${target} ${CMAKE_SOURCE_DIR}/app/main.cpp)
  target_link_libraries(${target} PRIVATE zeph_app)
  set(page_dir ${CMAKE_BINARY_DIR}/page)
  set_target_properties(${target} PROPERTIES SUFFIX ".js" OUTPUT_NAME zeph RUNTIME_OUTPUT_DIRECTORY ${page_dir})
  file(GLOB_RECURSE content_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/content/*)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${content_files})
  target_link_options(${target} PRIVATE -sENVIRONMENT=web,worker -sPROXY_TO_PTHREAD=1 -sPTHREAD_POOL_SIZE=6
                      -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -Wno-pthreads-mem-growth
                      "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/content@${ZEPH_CONTENT_DIR}")
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/app/web/index.html ${page_dir}/index.html)
endfunction()
