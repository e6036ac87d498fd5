# Assembles the run-time bundle in build/resources/Bundle: the committed files of bundle/, the
# DejaVu fonts from Debian, and the generated placeholder art (tools/bundlegen). The desktop build
# runs from build/bin, so the development environment's "../resources/Bundle" finds it.
set(KEL_BUNDLE_OUT ${CMAKE_BINARY_DIR}/resources/Bundle)
set(KEL_DEJAVU_DIR /usr/share/fonts/truetype/dejavu)
file(GLOB_RECURSE bundle_inputs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bundle/*)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/bundle.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KEL_BUNDLE_OUT}/fonts
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/bundle ${KEL_BUNDLE_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KEL_DEJAVU_DIR}/DejaVuSans.ttf
          ${KEL_DEJAVU_DIR}/DejaVuSans-Bold.ttf ${KEL_DEJAVU_DIR}/DejaVuSansMono.ttf ${KEL_BUNDLE_OUT}/fonts/
  # DejaVu faces under the names of the game's own fonts.
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KEL_DEJAVU_DIR}/DejaVuSansCondensed-Bold.ttf
          ${KEL_BUNDLE_OUT}/fonts/DIN_Condensed_Bold.ttf
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${KEL_DEJAVU_DIR}/DejaVuSans.ttf ${KEL_BUNDLE_OUT}/fonts/arial.ttf
  COMMAND korvane_bundlegen ${CMAKE_SOURCE_DIR}/bundle/placeholders.json ${KEL_BUNDLE_OUT}
          ${KEL_DEJAVU_DIR}/DejaVuSans-Bold.ttf
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/bundle.stamp
  DEPENDS korvane_bundlegen ${bundle_inputs}
  COMMENT "Assembling the bundle")
add_custom_target(bundle ALL DEPENDS ${CMAKE_BINARY_DIR}/bundle.stamp)
