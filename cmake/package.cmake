# The Debian package: `cmake --build <build> --target package` (make package on the release build) runs CPack's DEB
# generator over the install step, so the package holds exactly what `make install` lays out, under /usr. Its
# dependencies come from dpkg-shlibdeps over the program; the manual page, the copyright file (which licence covers
# which path) and the changelog are installed by the install step itself.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brackenfold)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Brackenfold developers")
set(CPACK_PACKAGE_CONTACT "The Brackenfold developers <developers@brackenfold.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "casual farm game for one player")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The long description under the summary; CPack indents its lines and marks the empty one as Debian's paragraph break.
set(CPACK_PACKAGE_DESCRIPTION "Brackenfold is a casual farm game for one player. Run a small farm on a
series of locations reached from a global map: buy seedlings and plant them
on ridges, water them from a well, gather what grows into a storage, and sell
products and bouquets.

Waves of bugs come for the plants, and a helper creature lends a hand.
Characters in the towns give quests, and the experience of each farm day buys
skills. Progress is kept per named player, with saved games and high-score
tables.")
# A package of the test build (sanitizers) still packs; only the release build's is for players.
set(CPACK_OUTPUT_FILE_PREFIX package)
include(CPack)
