# cmake --build BUILD --target package: what the install rules put in place, with
# the README, named for the system and processor it was built for: a tarball on
# Linux (hushlet-1.0.0-Linux-x86_64.tar.gz, hushlet-1.0.0-Linux-aarch64.tar.gz), a
# zip with the DLL, the tool and the README side by side for Windows
# (hushlet-1.0.0-Windows-AMD64.zip).
if(WIN32)
  install(FILES README.md DESTINATION .)
  set(CPACK_GENERATOR ZIP)
else()
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_PACKAGE_NAME hushlet)
set(CPACK_PACKAGE_VENDOR Hushlet)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Wavelet denoiser for video: a VapourSynth plugin and a command-line tool")
set(CPACK_SYSTEM_NAME ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_PACKAGE_CHECKSUM SHA256)
set(CPACK_STRIP_FILES ON)
include(CPack)
