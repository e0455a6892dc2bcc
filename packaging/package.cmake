# The Debian package of what the install rules put in place (packaging/CMakeLists.txt):
# `cmake --build BUILD --target package` or scripts/package. Its dependencies on shared
# libraries (Qt 6, ICU, the C++ runtime) are found by dpkg-shlibdeps from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME korax2web)
set(CPACK_PACKAGE_VENDOR "Korax2Web")
set(CPACK_PACKAGE_CONTACT "Korax2Web <korax2web@users.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Rennberichte aus der Access-Datenbank eines Rennprogramms")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Korax2Web liest die Access-Datenbank, in der das Rennprogramm einer Rennbahn
jedes Rennen festhält, an ihrem Platz: Rennliste, Ergebnisse, die schnellsten
Runden jeder Spur, der deutsche HTML-Bericht und die Rundendatei, als Fenster
(korax2web) und auf der Kommandozeile (korax2web-cli).")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, not linked: Qt's German texts for its own dialogs.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n")
include(CPack)
