# The maker's web pages and support address the program links to, in one
# place; the manager's help links read them.
set(KELIO_PRODUCT_PAGE_URL "https://www.kelio-networks.example/products/download"
    CACHE STRING "The maker's product download page")
set(KELIO_MODEL_LIBRARY_PAGE_URL "https://www.kelio-networks.example/products/model-libraries"
    CACHE STRING "The maker's model library page")
set(KELIO_SUPPORT_PAGE_URL "https://support.kelio-networks.example/knowledge-base"
    CACHE STRING "The maker's support knowledge-base page")
set(KELIO_SUPPORT_EMAIL "support@kelio-networks.example"
    CACHE STRING "The support e-mail address the program names")
target_compile_definitions(kelio_core PRIVATE
  KELIO_PRODUCT_PAGE_URL="${KELIO_PRODUCT_PAGE_URL}"
  KELIO_MODEL_LIBRARY_PAGE_URL="${KELIO_MODEL_LIBRARY_PAGE_URL}"
  KELIO_SUPPORT_PAGE_URL="${KELIO_SUPPORT_PAGE_URL}"
  KELIO_SUPPORT_EMAIL="${KELIO_SUPPORT_EMAIL}")

# The help collection of the staged installation: the user manual (the web
# help pages), the command and configuration reference generated from the
# parameter catalogue and the API reference, compiled by Qt's help generator
# into documentation/HelpResource/Database.
find_program(KELIO_QHELPGENERATOR qhelpgenerator
  HINTS /usr/lib/qt6/libexec /usr/lib/qt6/bin /usr/lib/x86_64-linux-gnu/qt6/libexec
        /usr/lib/x86_64-linux-gnu/qt6/bin
  NO_CACHE)
if(NOT KELIO_QHELPGENERATOR)
  message(FATAL_ERROR "qhelpgenerator was not found; it builds the help collection. "
                      "Install Debian's qt6-documentation-tools (scripts/deps.sh does).")
endif()

set(KELIO_HELP_DATABASE ${KELIO_STAGE_DIR}/documentation/HelpResource/Database)
set(KELIO_HELP_WORK ${CMAKE_BINARY_DIR}/help-projects)
file(GLOB_RECURSE KELIO_HELP_MANUAL CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/data/documentation/webhelp/*)
file(GLOB KELIO_HELP_API CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tools/helpgen/api/*)
file(GLOB_RECURSE KELIO_HELP_CATALOGUE CONFIGURE_DEPENDS
     ${PROJECT_SOURCE_DIR}/data/gui/settings/master.xml
     ${PROJECT_SOURCE_DIR}/data/gui/settings/protocol_models/*
     ${PROJECT_SOURCE_DIR}/data/gui/settings/components/*)
set(KELIO_HELP_OUTPUTS
  ${KELIO_HELP_DATABASE}/BorvaleMainHelp.qhc
  ${KELIO_HELP_DATABASE}/BorvaleMainHelp.qch
  ${KELIO_HELP_DATABASE}/KelioCommandReference.qch
  ${KELIO_HELP_DATABASE}/KelioApiReference.qch)
add_custom_command(OUTPUT ${KELIO_HELP_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KELIO_HELP_DATABASE}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${KELIO_HELP_OUTPUTS}
  COMMAND $<TARGET_FILE:kelio_helpgen> project ${PROJECT_SOURCE_DIR}/data/gui/settings
          ${PROJECT_SOURCE_DIR}/data/documentation/webhelp ${PROJECT_SOURCE_DIR}/tools/helpgen/api
          ${KELIO_HELP_WORK} ${KELIO_HELP_DATABASE}
  COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
          ${KELIO_QHELPGENERATOR} -s ${KELIO_HELP_WORK}/BorvaleMainHelp.qhcp -o ${KELIO_HELP_DATABASE}/BorvaleMainHelp.qhc
  COMMAND $<TARGET_FILE:kelio_helpgen> filters ${KELIO_HELP_DATABASE}/BorvaleMainHelp.qhc
  DEPENDS kelio_helpgen ${KELIO_HELP_MANUAL} ${KELIO_HELP_API} ${KELIO_HELP_CATALOGUE}
  COMMENT "Building the help collection"
  VERBATIM)
add_custom_target(kelio_help_collection ALL DEPENDS ${KELIO_HELP_OUTPUTS})
add_dependencies(kelio_stage_data kelio_help_collection)
install(DIRECTORY ${KELIO_HELP_DATABASE}/ DESTINATION documentation/HelpResource/Database)
