// What a lesson asks of its host when it ends: the course's next lesson, or the user's
// own board back.
#include <string>
#include <utility>

#include "sim_core/log.h"
#include "sim_shell/lessons/course.h"
#include "sim_shell/lessons/lesson.h"
#include "sim_shell/runtime/app.h"

namespace sim_shell::runtime {

namespace log = sim_core::log;

sim_core::Expected<user_events::LessonImported, std::string> read_course_lesson(const std::string& name) {
  auto directory = lessons::resolve_lesson(name, lessons::installed_course_directory());
  if (!directory) return sim_core::Unexpected{directory.error()};
  auto lesson = lessons::load_lesson(*directory);
  if (!lesson) return sim_core::Unexpected{lesson.error()};
  return user_events::LessonImported{std::move(lesson->board_text), std::move(lesson->script_text),
                                     lesson->start_running, std::move(lesson->tables), std::move(lesson->next_lesson)};
}

void App::perform_lesson_request() {
  const auto request = std::exchange(core.lesson_request, std::nullopt);
  if (!request) return;
  if (*request == AppCore::LessonRequest::NextLesson) {
    if (core.next_lesson && dependencies.open_course_lesson) {
      auto next = dependencies.open_course_lesson(*core.next_lesson);
      if (next) {
        std::optional<std::string_view> script;
        if (next->script_text) script = *next->script_text;
        apply_imported_lesson(next->board_text, script, next->start_running, std::move(next->tables),
                              std::move(next->next_lesson));
        return;
      }
      // The user's board is the safe place to land when the course cannot go on.
      log::warn(kAppLogTarget, "lesson import failed: " + next.error());
    } else {
      log::info(kAppLogTarget, "no next lesson: the course ends here");
    }
  }
  restore_board();
}

}  // namespace sim_shell::runtime
