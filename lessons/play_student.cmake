# Plays a puzzle lesson with its scripted student through `kelvari-cli lesson run`: the
# student paints with `edit` steps, as the window's strokes would, and every one of them
# must be accepted; the lesson must finish, show a failing row while the design is
# partial, then report the passing design's score and hand the learner on (to the next
# lesson, or back to their own board after the last).
# Invoked by CTest with -DKELVARI_CLI=<kelvari-cli> -DLESSON_DIR=<the lesson's directory>
# -DSTEPS=<the student's steps file>.
cmake_minimum_required(VERSION 3.25)

file(STRINGS "${STEPS}" board_steps REGEX "^board ")
file(STRINGS "${STEPS}" edit_steps REGEX "^edit ")
if(board_steps OR NOT edit_steps)
  message(FATAL_ERROR "the student hands in a board instead of painting it: ${board_steps}")
endif()

execute_process(COMMAND "${KELVARI_CLI}" lesson run "${LESSON_DIR}/lesson.txt" --input "${STEPS}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the lesson did not finish (status ${status}):\n${out}${err}")
endif()
foreach(unexpected "\"warn\":" "\"refused\":")
  string(FIND "${out}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(SEND_ERROR "the lesson run reported ${unexpected}\n${out}")
  endif()
endforeach()
string(FIND "${out}" "Not yet: tick " failing)
string(FIND "${out}" "Your design: " passing)
if(failing EQUAL -1 OR passing EQUAL -1 OR passing LESS failing)
  message(SEND_ERROR "no failing row, then the passing design's score, in what the lesson did:\n${out}")
endif()
if(NOT out MATCHES "{\"action\":\"(NextLesson|RestoreBoard)\"")
  message(SEND_ERROR "the lesson's end hands the learner nowhere:\n${out}")
endif()
