# Plays a puzzle lesson with its scripted student through `kelvari-cli lesson run`: the
# lesson must finish, show the starting board's failing row while it waits, report the
# passing design's score and hand the learner on (to the next lesson, or back to their own
# board after the last).
# Invoked by CTest with -DKELVARI_CLI=<kelvari-cli> -DLESSON_DIR=<the lesson's directory>
# -DSTEPS=<the student's steps file>.
cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${KELVARI_CLI}" lesson run "${LESSON_DIR}/lesson.txt" --input "${STEPS}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the lesson did not finish (status ${status}):\n${out}${err}")
endif()
foreach(expected "\"warn\":" "Not yet: tick " "Your design: ")
  string(FIND "${out}" "${expected}" at)
  if(expected STREQUAL "\"warn\":")
    if(NOT at EQUAL -1)
      message(SEND_ERROR "the lesson logged a warning:\n${out}")
    endif()
  elseif(at EQUAL -1)
    message(SEND_ERROR "no ${expected} in what the lesson did:\n${out}")
  endif()
endforeach()
if(NOT out MATCHES "{\"action\":\"(NextLesson|RestoreBoard)\"")
  message(SEND_ERROR "the lesson's end hands the learner nowhere:\n${out}")
endif()
