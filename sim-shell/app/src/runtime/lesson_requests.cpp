// What a lesson asks of its host when it ends: the course's next lesson, or the user's
// own board back.
#include <string>
#include <utility>

#include "sim_core/log.h"
#include "sim_shell/lessons/course.h"
#include "sim_shell/lessons/lesson.h"
#include "sim_shell/lessons/progress.h"
#include "sim_shell/platform/atomic_json.h"
#include "sim_shell/runtime/app.h"

namespace sim_shell::runtime {

namespace log = sim_core::log;

sim_core::Expected<user_events::LessonImported, std::string> read_course_lesson(const std::string& name) {
  auto directory = lessons::resolve_lesson(name, lessons::installed_course_directory());
  if (!directory) return sim_core::Unexpected{directory.error()};
  auto lesson = lessons::load_lesson(*directory);
  if (!lesson) return sim_core::Unexpected{lesson.error()};
  return user_events::LessonImported{std::move(lesson->board_text),  std::move(lesson->script_text),
                                     lesson->start_running,          std::move(lesson->tables),
                                     std::move(lesson->next_lesson), std::move(lesson->course_name)};
}

void App::record_lesson_progress() {
  const auto finished = std::exchange(core.lesson_finished, std::nullopt);
  if (!finished) return;
  const std::filesystem::path path = lessons::progress_path(autosave_path);
  lessons::Progress progress = lessons::read_progress(path);
  std::optional<lessons::LessonBest> design;
  if (finished->score)
    design = lessons::LessonBest{finished->score->transistors, finished->score->cells, finished->score->response_ticks};
  if (!lessons::record_finished(progress, finished->name, design)) return;
  // A few hundred bytes, written once per lesson: no thread for it.
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  const platform::WriteResult written =
      platform::write_json_atomically(path, lessons::progress_to_json(progress), "lesson progress");
  if (!written) log::warn(kAppLogTarget, "lesson progress save failed: " + written.error());
}

void App::perform_lesson_request() {
  record_lesson_progress();
  const auto request = std::exchange(core.lesson_request, std::nullopt);
  if (!request) return;
  if (*request == AppCore::LessonRequest::NextLesson) {
    if (core.next_lesson && dependencies.open_course_lesson) {
      auto next = dependencies.open_course_lesson(*core.next_lesson);
      if (next) {
        apply_imported_lesson(std::move(*next));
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
