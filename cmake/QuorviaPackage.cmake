# The Debian package: `cpack -G DEB` in the build folder packs what
# `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvia)
set(CPACK_PACKAGE_VENDOR "Quorvia")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch video converter for players, phones and consoles")
set(CPACK_PACKAGE_DESCRIPTION "Quorvia MP4 Video Converter converts video and audio files in batches
with 122 output profiles for devices and formats, with trimming, cropping,
effects and watermarks per file. It ships the desktop program quorvia, the
command-line tools quorvia-batch and quorvia-engine, and the player
quorvia-play.")
set(CPACK_PACKAGE_CONTACT "Quorvia <support@quorvia.example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorvia.example.org/mp4-video-converter")
# Library dependencies come from the binaries; what they load by name at run
# time does not: the text watermark's fonts.
find_program(QUORVIA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVIA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
else()
  message(STATUS "dpkg-shlibdeps not found: the .deb lists its library dependencies by hand")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libavformat59, libavcodec59, libavfilter8, libavutil57, libswscale6, \
libswresample4, libqt6widgets6, libqt6gui6, libqt6core6, libsdl2-2.0-0, libjpeg62-turbo, fonts-dejavu-core")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-qpa-plugins")

include(CPack)
