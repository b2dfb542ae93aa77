# The Reports section, the Placings submission grid, and the printouts and
# Sheet Entry of a contest run on paper, in headless Chromium against the
# real ringtally-host; prints to PDF in A4 and Letter and reads the pages
# back (pdfinfo, pdftotext).
find_program(NODE_EXECUTABLE node REQUIRED)
add_test(NAME reports_page_browser
  COMMAND ${NODE_EXECUTABLE} --test browser/reports.test.mjs browser/printouts.test.mjs
  WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
set_tests_properties(reports_page_browser PROPERTIES
  ENVIRONMENT "RINGTALLY_HOST=$<TARGET_FILE:ringtally-host>;RINGTALLY_UI_DIR=${UI_BUILD_DIR}"
  TIMEOUT 600)
