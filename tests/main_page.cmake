# The organiser's page in headless Chromium against the real ringtally-host,
# one suite a part of it:
# - main_page_browser: every section, and the largest contest;
# - card_entry_browser: Card Entry and double keying;
# - reports_page_browser: the Reports section, the Placings submission grid,
#   and the printouts and Sheet Entry of a contest run on paper, printed to
#   PDF in A4 and Letter and read back (pdfinfo, pdftotext).
find_program(NODE_EXECUTABLE node REQUIRED)
function(add_page_browser_test name timeout)
  add_test(NAME ${name}
    COMMAND ${NODE_EXECUTABLE} --test ${ARGN}
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "RINGTALLY_HOST=$<TARGET_FILE:ringtally-host>;RINGTALLY_UI_DIR=${UI_BUILD_DIR}"
    TIMEOUT ${timeout})
endfunction()
add_page_browser_test(main_page_browser 900 browser/main_page.test.mjs)
add_page_browser_test(card_entry_browser 600 browser/card_entry.test.mjs)
add_page_browser_test(reports_page_browser 600 browser/reports.test.mjs browser/printouts.test.mjs)
