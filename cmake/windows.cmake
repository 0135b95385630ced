# Windows particulars of the build, included by the top-level CMakeLists.txt
# when the target system is Windows (see cmake/toolchain-mingw64.cmake and
# scripts/build-windows).

# The MariaDB client is linked statically, built with Schannel for TLS, and
# needs these system libraries; shell32 gives the wide command line.
target_link_libraries(feedbridge_lib PUBLIC ws2_32 secur32 crypt32 bcrypt shlwapi advapi32 shell32)

set(FEEDBRIDGE_VERSION ${PROJECT_VERSION})
set(FEEDBRIDGE_DESCRIPTION "Data bridge between a TMR feed-mixing database and a herd platform")

# Version information (Explorer's Details tab, file and product version from
# project()) and the application manifest, as resources of feedbridge.exe.
enable_language(RC)
set(FEEDBRIDGE_MANIFEST ${PROJECT_BINARY_DIR}/packaging/feedbridge.exe.manifest)
configure_file(${PROJECT_SOURCE_DIR}/packaging/feedbridge.exe.manifest.in ${FEEDBRIDGE_MANIFEST}
               @ONLY)
configure_file(${PROJECT_SOURCE_DIR}/packaging/feedbridge.rc.in
               ${PROJECT_BINARY_DIR}/packaging/feedbridge.rc @ONLY)
target_sources(feedbridge PRIVATE ${PROJECT_BINARY_DIR}/packaging/feedbridge.rc)
set_source_files_properties(${PROJECT_BINARY_DIR}/packaging/feedbridge.rc PROPERTIES
                            OBJECT_DEPENDS ${FEEDBRIDGE_MANIFEST})

# --- The release package --------------------------------------------------
# Everything in the zip's top folder, licence texts in licenses/. The text
# files get CR LF line ends: Notepad on older Windows shows a file with LF
# line ends as one line.

# Where the notices say the bridge's source can be had (LGPL-2.1 asks that
# Connector/C can be changed and relinked). Whoever makes a package for
# others sets it to the real place (an address, a download page); left
# empty, the notices point at this project's own source. The text of older
# versions' default, still in the caches of their build folders, counts as
# empty: it promised the source without saying where.
set(FEEDBRIDGE_SOURCE_LOCATION "" CACHE STRING
    "Where the bridge's source is available, as the release notices name it")
if(FEEDBRIDGE_SOURCE_LOCATION STREQUAL ""
   OR FEEDBRIDGE_SOURCE_LOCATION STREQUAL "the supplier of this package, on request")
  set(SOURCE_LOCATION_TEXT
      "the feedbridge project: its source repository, and the source archive feedbridge-${PROJECT_VERSION}-source.zip published with this package")
else()
  set(SOURCE_LOCATION_TEXT "${FEEDBRIDGE_SOURCE_LOCATION}")
endif()

# What scripts/build-windows records about the Connector/C it built: the
# mariadb source package and version, the tarball, Connector/C's version.
set(FEEDBRIDGE_CONNECTOR_SOURCE "" CACHE FILEPATH "The 'source' file of the Connector/C build")
set(FEEDBRIDGE_CONNECTOR_LICENSE "" CACHE FILEPATH "COPYING.LIB of the Connector/C source")
set(FEEDBRIDGE_CONNECTOR_NOTICES "" CACHE PATH
    "Folder with the licence texts of Connector/C's parts (zlib.txt, Connector-C-dynamic-columns.txt)")
set(CONNECTOR_VERSION "(not recorded: build with scripts/build-windows)")
set(CONNECTOR_TARBALL "${CONNECTOR_VERSION}")
set(CONNECTOR_PACKAGE_VERSION "${CONNECTOR_VERSION}")
if(EXISTS "${FEEDBRIDGE_CONNECTOR_SOURCE}")
  file(STRINGS "${FEEDBRIDGE_CONNECTOR_SOURCE}" connector_facts)
  foreach(fact IN LISTS connector_facts)
    if(fact MATCHES "^version=(.+)$")
      set(CONNECTOR_PACKAGE_VERSION "${CMAKE_MATCH_1}")
    elseif(fact MATCHES "^tarball=(.+)$")
      set(CONNECTOR_TARBALL "${CMAKE_MATCH_1}")
    elseif(fact MATCHES "^connector=(.+)$")
      set(CONNECTOR_VERSION "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${FEEDBRIDGE_CONNECTOR_SOURCE})
else()
  message(WARNING "FEEDBRIDGE_CONNECTOR_SOURCE is not set: the release notices cannot name "
                  "Connector/C's source (scripts/build-windows sets it)")
endif()
# The Debian packages of the runtimes linked in, by version.
foreach(pair "g++-mingw-w64-x86-64-posix;GCC_PACKAGE_VERSION" "mingw-w64-x86-64-dev;MINGW_PACKAGE_VERSION")
  list(GET pair 0 debian_package)
  list(GET pair 1 variable)
  execute_process(COMMAND dpkg-query -W "-f=\${Version}" ${debian_package}
                  OUTPUT_VARIABLE ${variable} ERROR_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR ${variable} STREQUAL "")
    set(${variable} "(version not known)")
  endif()
endforeach()
string(REPLACE ":" "%3A" CONNECTOR_PACKAGE_VERSION_URL "${CONNECTOR_PACKAGE_VERSION}")
string(REPLACE "+" "%2B" CONNECTOR_PACKAGE_VERSION_URL "${CONNECTOR_PACKAGE_VERSION_URL}")

# package_text(SOURCE NAME [CONFIGURE]): installs SOURCE as NAME (a path in
# the zip) with CR LF line ends, with @VAR@ filled in when CONFIGURE is
# given; other text is copied as it is.
function(package_text source name)
  file(READ "${source}" text)
  if(ARGN STREQUAL "CONFIGURE")
    string(CONFIGURE "${text}" text @ONLY)
  endif()
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  set(out "${PROJECT_BINARY_DIR}/package/${name}")
  # Written only when it changed, so that a configure run does not make the
  # package look out of date.
  set(old "")
  if(EXISTS "${out}")
    file(READ "${out}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${out}" "${text}")
  endif()
  get_filename_component(dir "${name}" DIRECTORY)
  if(dir STREQUAL "")
    set(dir .)
  endif()
  install(FILES "${out}" DESTINATION "${dir}" COMPONENT bridge)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${source}")
endfunction()

install(TARGETS feedbridge RUNTIME DESTINATION . COMPONENT bridge)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/package/licenses)
package_text(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt README-windows.txt CONFIGURE)
package_text(${PROJECT_SOURCE_DIR}/packaging/app.ini.sample app.ini.sample)
package_text(${PROJECT_SOURCE_DIR}/packaging/run-feedbridge.bat run-feedbridge.bat)
package_text(${PROJECT_SOURCE_DIR}/packaging/register-tasks.bat register-tasks.bat)
package_text(${PROJECT_SOURCE_DIR}/CHANGELOG.md CHANGELOG.txt)
package_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
package_text(${PROJECT_SOURCE_DIR}/packaging/THIRD-PARTY-NOTICES.txt.in THIRD-PARTY-NOTICES.txt
             CONFIGURE)
if(EXISTS "${FEEDBRIDGE_CONNECTOR_LICENSE}")
  package_text(${FEEDBRIDGE_CONNECTOR_LICENSE} licenses/Connector-C-LGPL-2.1.txt)
else()
  message(WARNING "FEEDBRIDGE_CONNECTOR_LICENSE is not set: the package lacks Connector/C's "
                  "licence (scripts/build-windows sets it)")
endif()
# The licences of Connector/C's parts, as its source holds them; the PHP
# licence that its source names but does not hold comes with ours.
foreach(notice zlib.txt Connector-C-dynamic-columns.txt)
  if(EXISTS "${FEEDBRIDGE_CONNECTOR_NOTICES}/${notice}")
    package_text(${FEEDBRIDGE_CONNECTOR_NOTICES}/${notice} licenses/${notice})
  else()
    message(WARNING "FEEDBRIDGE_CONNECTOR_NOTICES holds no ${notice}: the package lacks it "
                    "(scripts/build-windows sets it)")
  endif()
endforeach()
package_text(${PROJECT_SOURCE_DIR}/packaging/licenses/PHP-3.01.txt licenses/PHP-3.01.txt)
# Debian's copyright statements of the runtime libraries linked in, with
# their licence texts.
foreach(pair "mingw-w64-x86-64-dev;mingw-w64-runtime" "gcc-mingw-w64-base;gcc-runtime")
  list(GET pair 0 debian_package)
  list(GET pair 1 name)
  if(EXISTS /usr/share/doc/${debian_package}/copyright)
    package_text(/usr/share/doc/${debian_package}/copyright licenses/${name}.txt)
  else()
    message(WARNING "/usr/share/doc/${debian_package}/copyright is missing: the package lacks "
                    "licenses/${name}.txt")
  endif()
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME feedbridge)
set(CPACK_PACKAGE_VENDOR feedbridge)
set(CPACK_PACKAGE_VERSION ${FEEDBRIDGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${FEEDBRIDGE_DESCRIPTION}")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_COMPONENTS_ALL bridge)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
