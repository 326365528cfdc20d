# The year the About box falls back on when the licence names none. It comes
# from the build's configuration, never from the clock, so that two builds of
# one commit are byte-identical:
#   1. SOURCE_DATE_EPOCH, when set (reproducible-builds convention);
#   2. KELVR8_BUILD_YEAR, when configured;
#   3. the year of the checked-out commit;
#   4. KELVR8_FALLBACK_YEAR, for a tree without git.
set(KELVR8_BUILD_YEAR "" CACHE STRING "Year for the About box (empty: from SOURCE_DATE_EPOCH or the commit)")
set(KELVR8_FALLBACK_YEAR 2026)

function(kelvr8_build_year out)
  if(DEFINED ENV{SOURCE_DATE_EPOCH})
    # string(TIMESTAMP) reads SOURCE_DATE_EPOCH itself.
    string(TIMESTAMP year "%Y" UTC)
  elseif(KELVR8_BUILD_YEAR)
    set(year "${KELVR8_BUILD_YEAR}")
  else()
    set(year "")
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(
        COMMAND "${CMAKE_COMMAND}" -E env TZ=UTC
                "${GIT_EXECUTABLE}" log -1 --format=%cd --date=format-local:%Y
        WORKING_DIRECTORY "${PROJECT_SOURCE_DIR}"
        OUTPUT_VARIABLE year OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET
        RESULT_VARIABLE gitResult)
      if(NOT gitResult EQUAL 0)
        set(year "")
      endif()
    endif()
    if(NOT year)
      set(year "${KELVR8_FALLBACK_YEAR}")
    endif()
  endif()
  if(NOT year MATCHES "^[0-9][0-9][0-9][0-9]$")
    message(FATAL_ERROR "Build year '${year}' is not a four-digit year")
  endif()
  set(${out} "${year}" PARENT_SCOPE)
endfunction()
