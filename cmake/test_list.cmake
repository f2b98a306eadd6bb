# The tests of a build as `ctest --show-only=json-v1` describes them, one
# line each, for ./run's test lanes to run outside CTest:
#   cmake -DJSON=tests.json -DOUT=tests.txt -P cmake/test_list.cmake
# A line: cost, timeout, working directory, name, then the command's
# arguments, the fields separated by the ASCII unit separator (0x1f), which
# no argument holds. RUN_SERIAL and RESOURCE_LOCK keep tests apart that
# share a display, a sound sink or a prefix, which a lane shares with no
# other test: the lanes need not apply them.
string(ASCII 31 separator)
file(READ "${JSON}" json)
string(JSON count LENGTH "${json}" tests)
set(lines "")
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(i RANGE ${last})
    string(JSON name GET "${json}" tests ${i} name)
    set(cost 0)
    set(timeout 1500)  # CTest's own default
    set(directory "")
    string(JSON properties ERROR_VARIABLE none GET "${json}" tests ${i} properties)
    if(NOT none)
      string(JSON property_count LENGTH "${properties}")
      if(property_count GREATER 0)
        math(EXPR last_property "${property_count} - 1")
        foreach(p RANGE ${last_property})
          string(JSON property GET "${properties}" ${p} name)
          string(JSON value GET "${properties}" ${p} value)
          if(property STREQUAL "COST")
            set(cost ${value})
          elseif(property STREQUAL "TIMEOUT")
            set(timeout ${value})
          elseif(property STREQUAL "WORKING_DIRECTORY")
            set(directory "${value}")
          elseif(NOT property MATCHES "^(LABELS|RUN_SERIAL|RESOURCE_LOCK|PROCESSORS)$")
            # What CTest would apply and the lanes would not (an environment,
            # an expected failure...) must not be dropped silently.
            message(FATAL_ERROR "test ${name}: ./run's lanes do not apply its property ${property}")
          endif()
        endforeach()
      endif()
    endif()
    string(JSON argument_count LENGTH "${json}" tests ${i} command)
    math(EXPR last_argument "${argument_count} - 1")
    set(line "${cost}${separator}${timeout}${separator}${directory}${separator}${name}")
    foreach(a RANGE ${last_argument})
      string(JSON argument GET "${json}" tests ${i} command ${a})
      string(APPEND line "${separator}${argument}")
    endforeach()
    string(APPEND lines "${line}\n")
  endforeach()
endif()
file(WRITE "${OUT}" "${lines}")
