/*
 * Tests the parsing of course lists, the course directory derived from an executable's path, and
 * the resolving of lesson arguments. Parsing is checked on literal JSON. Resolving runs against
 * the sample course and against scratch directories, where a course file can be absent or leave a
 * directory unlisted. One test changes the working directory of the whole process and has to put
 * it back.
 */
#include "sim_shell/lessons/course.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using sim_shell::lessons::parse_course;
using sim_shell::lessons::resolve_lesson;
using sim_shell::testing::ScratchDir;
using sim_shell::testing::write_file;

// The tests below rely on this course listing "first" and "second" and not "third".
const fs::path kCourse = fs::path(KELVARI_TEST_LESSONS) / "course";

TEST(ParseCourse, NamesInOrder) {
  auto names = parse_course(R"({"lessons": ["wires", "silicon", "nand"]})");
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(*names, (std::vector<std::string>{"wires", "silicon", "nand"}));
  // A course without lessons is valid; only a missing list is an error.
  EXPECT_TRUE(parse_course(R"({"lessons": []})"));
}

TEST(ParseCourse, RefusesWhatIsNotAPlainList) {
  // Pairs of input and complete error message, compared for equality, so a change of wording in
  // parse_course has to be repeated here.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"[]", "expected an object with \"lessons\", got an array"},
      {"{}", "missing key \"lessons\""},
      {R"({"lessons": "wires"})", "\"lessons\" must be an array, got a string"},
      {R"({"lessons": ["wires"], "extra": 1})", "unknown key \"extra\" (expected \"lessons\")"},
      {R"({"lessons": ["wires", 3]})", "lessons[1] must be a lesson directory name (no \"/\"), got a number"},
      {R"({"lessons": ["../etc"]})", "lessons[0] must be a lesson directory name (no \"/\"), got \"../etc\""},
      {R"({"lessons": [".."]})", "lessons[0] must be a lesson directory name (no \"/\"), got \"..\""},
      {R"({"lessons": [""]})", "lessons[0] must be a lesson directory name (no \"/\"), got \"\""},
      {R"({"lessons": ["a", "a"]})", "lessons[1]: \"a\" is listed twice"},
  };
  for (const auto& [text, error] : cases) {
    auto names = parse_course(text);
    ASSERT_FALSE(names) << text;
    EXPECT_EQ(names.error(), error) << text;
  }
}

TEST(CourseDirectory, IsShareKelvariLessonsBesideTheExecutablesDirectory) {
  // An installed layout and a build tree: in both, the result starts one level above the
  // executable's directory, and the name of the executable plays no part.
  EXPECT_EQ(sim_shell::lessons::course_directory_for("/opt/kelvari/bin/kelvari"),
            fs::path("/opt/kelvari/share/kelvari/lessons"));
  EXPECT_EQ(sim_shell::lessons::course_directory_for("/home/u/build/release/sim-shell/kelvari-cli"),
            fs::path("/home/u/build/release/share/kelvari/lessons"));
}

TEST(ResolveLesson, ADirectoryFirstThenACourseName) {
  // A path to an existing directory needs no course at all.
  EXPECT_EQ(*resolve_lesson((kCourse / "second").string(), std::nullopt), kCourse / "second");
  // Reaches the course only because the working directory has no directory called "first".
  EXPECT_EQ(*resolve_lesson("first", kCourse), kCourse / "first");

  // A directory of that name in the working directory wins over the course.
  ScratchDir scratch;
  const fs::path previous = fs::current_path();
  fs::create_directory(scratch / "first");
  fs::current_path(scratch.path());
  auto local = resolve_lesson("first", kCourse);
  // Restored before the check, so that a failure here cannot leave later tests in the scratch
  // directory.
  fs::current_path(previous);
  // The argument comes back as it was given, still relative.
  EXPECT_EQ(*local, fs::path("first"));
}

TEST(ResolveLesson, UnknownNamesPointToTheList) {
  auto missing = resolve_lesson("third", kCourse);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "no such lesson: \"third\" is neither a directory nor a lesson of the course "
            "(kelvari --list-lessons lists the course)");

  // With no course.json inside, the reason from read_course must appear within the message of
  // resolve_lesson.
  ScratchDir empty;
  auto unreadable = resolve_lesson("first", empty.path());
  ASSERT_FALSE(unreadable);
  EXPECT_NE(unreadable.error().find("(the course cannot be read: " + (empty / "course.json").string() +
                                    ": cannot read: No such file or directory)"),
            std::string::npos)
      << unreadable.error();

  // A directory inside the course that the course does not list is not a lesson name.
  write_file(empty / "course.json", R"({"lessons": []})");
  // The directory exists, but resolve_lesson goes by the list and does not probe the course
  // directory for it.
  fs::create_directory(empty / "hidden");
  EXPECT_FALSE(resolve_lesson("hidden", empty.path()));
}

}  // namespace
