# Writes the organiser's page's hostApi from the declaration of every command.
# Called with -DDECLARATION=<commands/commands.def> -DOUTPUT=<host_commands.js>.
#
# The declaration is read as text, one line a COMMAND, ARGUMENT or ROW as
# commands/commands.def describes; comments, blank lines and preprocessor
# lines are passed over, and any other line stops the build. The page's
# commands (caller Page) each get one method of hostApi; a listing also gets
# its row reader in hostRows, and its method answers the rows.

cmake_minimum_required(VERSION 3.18)

file(STRINGS "${DECLARATION}" lines)

set(commands "")
set(current "")
foreach(line IN LISTS lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^//" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^COMMAND\\(([a-z_]+), ([A-Z][A-Za-z]*)\\)$")
    set(current "${CMAKE_MATCH_1}")
    if(current IN_LIST commands)
      message(FATAL_ERROR "${DECLARATION}: ${current} is declared twice")
    endif()
    list(APPEND commands ${current})
    set(caller_${current} "${CMAKE_MATCH_2}")
    set(arguments_${current} "")
    set(rows_${current} "")
  elseif(line MATCHES "^ARGUMENT\\(([a-z_]+), ([a-z_]+), [A-Z][A-Za-z]*, [A-Z][A-Za-z]*\\)$")
    if(NOT CMAKE_MATCH_1 STREQUAL current)
      message(FATAL_ERROR "${DECLARATION}: '${line}' does not follow its COMMAND line")
    endif()
    list(APPEND arguments_${current} "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^ROW\\(([a-z_]+), ([a-z_]+), [A-Z][A-Za-z]*, \"[^\"]*\"\\)$")
    if(NOT CMAKE_MATCH_1 STREQUAL current)
      message(FATAL_ERROR "${DECLARATION}: '${line}' does not follow its COMMAND line")
    endif()
    list(APPEND rows_${current} "${CMAKE_MATCH_2}")
  else()
    message(FATAL_ERROR "${DECLARATION}: a line reads COMMAND, ARGUMENT or ROW as declared, not '${line}'")
  endif()
endforeach()

# ["a", "b"]
function(names_array names out_var)
  set(quoted "")
  foreach(name IN LISTS names)
    list(APPEND quoted "\"${name}\"")
  endforeach()
  list(JOIN quoted ", " joined)
  set(${out_var} "[${joined}]" PARENT_SCOPE)
endfunction()

set(readers "")
set(methods "")
foreach(command IN LISTS commands)
  if(NOT caller_${command} STREQUAL "Page")
    continue()
  endif()
  set(arguments "${arguments_${command}}")
  set(rows "${rows_${command}}")
  list(LENGTH arguments argument_count)
  if(argument_count EQUAL 0)
    set(parameter "")
    set(send "sendCommand(\"${command}\")")
  elseif(argument_count EQUAL 1)
    set(parameter "${arguments}")
    set(send "sendCommand(\"${command}\", oneField(\"${command}\", ${arguments}))")
  else()
    names_array("${arguments}" names)
    set(parameter "fields")
    set(send "sendCommand(\"${command}\", fieldsOf(\"${command}\", ${names}, fields))")
  endif()
  if(rows STREQUAL "")
    string(APPEND methods "  ${command}: (${parameter}) => ${send},\n")
  else()
    names_array("${rows}" names)
    string(APPEND readers "  ${command}: (text) => rowsOf(${names}, text),\n")
    string(APPEND methods "  ${command}: (${parameter}) => ${send}.then(hostRows.${command}),\n")
  endif()
endforeach()

file(WRITE "${OUTPUT}"
"// ---- The host's commands, written by the build from commands/commands.def;
// edit that, not this. A command of one field takes its value, one of
// several an object with each field by name; a listing answers its rows, each
// an object with its fields by name (hostRows reads them).
const hostRows = {
${readers}};
const hostApi = {
${methods}};
")
