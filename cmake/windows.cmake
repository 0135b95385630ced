# Windows particulars of the build, included by the top-level CMakeLists.txt
# when the target system is Windows (see cmake/toolchain-mingw64.cmake and
# scripts/build-windows).

# The MariaDB client is linked statically, built with Schannel for TLS, and
# needs these system libraries; shell32 gives the wide command line.
target_link_libraries(feedbridge_lib PUBLIC ws2_32 secur32 crypt32 bcrypt shlwapi advapi32 shell32)

# The release package: feedbridge.exe, a sample settings file and a short
# README, all in the zip's top folder.
set(FEEDBRIDGE_VERSION ${PROJECT_VERSION})
install(TARGETS feedbridge RUNTIME DESTINATION . COMPONENT bridge)
# The text files get CR LF line ends: Notepad on older Windows shows a file
# with LF line ends as one line.
foreach(text app.ini.sample README-windows.txt)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/${text} ${PROJECT_BINARY_DIR}/packaging/${text}
                 @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${text} DESTINATION . COMPONENT bridge)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME feedbridge)
set(CPACK_PACKAGE_VENDOR feedbridge)
set(CPACK_PACKAGE_VERSION ${FEEDBRIDGE_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Data bridge between a TMR feed-mixing database and a herd platform")
set(CPACK_SYSTEM_NAME win64)
set(CPACK_COMPONENTS_ALL bridge)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
