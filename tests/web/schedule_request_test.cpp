// A schedule asked for in words, answered through the two dialogs: what each request gives and
// what each refusal says, from the stored texts of a script or a favorite.

#include "web/schedule_request.h"

#include <gtest/gtest.h>

#include "text/code_page.h"

namespace tovi::web {
namespace {

std::optional<std::string> S(const char* utf8) {
  if (!utf8) return std::nullopt;
  return Utf8ToSjis(utf8);
}

struct Case {
  const char* stored_start;
  const char* stored_time;
  const char* stored_days;
  int declared_kind;
  const char* start;  // nullptr: not asked
  const char* time;
  const char* days;
  // The answer, or the refusal (then the answer is the stored texts).
  const char* answer_start;
  const char* answer_time;
  const char* answer_days;
  const char* refusal;
};

void Check(const Case& c) {
  const ScheduleRequest request{S(c.start), S(c.time), S(c.days)};
  const ScheduleAnswer answer = AnswerSchedule({*S(c.stored_start), c.stored_time},
                                               *S(c.stored_days), c.declared_kind, request);
  const std::string who = std::string(c.start ? c.start : "-") + " " + (c.time ? c.time : "-") +
                          " " + (c.days ? c.days : "-");
  EXPECT_EQ(SjisToUtf8(answer.refusal), c.refusal) << who;
  EXPECT_EQ(SjisToUtf8(answer.schedule.start_condition), c.answer_start) << who;
  EXPECT_EQ(answer.schedule.time, c.answer_time) << who;
  EXPECT_EQ(SjisToUtf8(answer.days), c.answer_days) << who;
}

constexpr int kAll = StartConditionDialog::kAllChoices;

TEST(ScheduleRequestTest, RequestsGiveTheTextsTheDialogsWouldGive) {
  const Case cases[] = {
      // Every interval item, named by its time.
      {"通常", "", "毎日", kAll, "一定間隔", "00:30", nullptr, "一定間隔", "00:30", "毎日", ""},
      {"通常", "", "毎日", kAll, "一定間隔", "01:00", nullptr, "一定間隔", "01:00", "毎日", ""},
      {"通常", "", "毎日", kAll, "一定間隔", "23:00", nullptr, "一定間隔", "23:00", "毎日", ""},
      {"通常", "", "毎日", kAll, "一定間隔", "5:00", nullptr, "一定間隔", "05:00", "毎日", ""},
      // A clock time, written as the dialog writes it.
      {"通常", "", "毎日", kAll, "指定時間", "7:05", nullptr, "指定時間", "07:05", "毎日", ""},
      {"通常", "", "毎日", kAll, "指定時間", "00:00", nullptr, "指定時間", "00:00", "毎日", ""},
      {"通常", "", "毎日", kAll, "指定時間", "23:59", nullptr, "指定時間", "23:59", "毎日", ""},
      {"指定時間", "07:30", "月", kAll, "通常", nullptr, nullptr, "通常", "", "月", ""},
      // A time alone keeps the start condition; without one, the stored time stays.
      {"一定間隔", "03:00", "毎日", 1, nullptr, "06:00", nullptr, "一定間隔", "06:00", "毎日", ""},
      {"指定時間", "07:30", "毎日", 2, nullptr, "08:15", nullptr, "指定時間", "08:15", "毎日", ""},
      {"指定時間", "07:30", "毎日", 2, "一定間隔", "02:00", nullptr, "一定間隔", "02:00", "毎日",
       ""},
      {"一定間隔", "03:00", "毎日", 1, "一定間隔", nullptr, nullptr, "一定間隔", "03:00", "毎日",
       ""},
      // Days in the order of the week, whatever order they were typed in.
      {"通常", "", "毎日", kAll, nullptr, nullptr, "金月", "通常", "", "月金", ""},
      {"通常", "", "月金", kAll, nullptr, nullptr, "毎日", "通常", "", "毎日", ""},
      {"通常", "", "月", kAll, nullptr, nullptr, "日土金木水火月月", "通常", "", "月火水木金土日",
       ""},
      // Only the days asked for: a stored time the dialog would redo stays as it is.
      {"一定間隔", "00:45", "毎日", kAll, nullptr, nullptr, "土", "一定間隔", "00:45", "土", ""},
  };
  for (const Case& c : cases) Check(c);
}

TEST(ScheduleRequestTest, RefusalsNameTheValueAndWhatIsAllowed) {
  const Case cases[] = {
      {"通常", "", "毎日", kAll, "毎時", nullptr, nullptr, "通常", "", "毎日",
       "\"毎時\" is not a start condition; give 通常, 一定間隔 or 指定時間"},
      {"通常", "", "毎日", kAll, "一定間隔", "00:45", nullptr, "通常", "", "毎日",
       "\"00:45\" is not an interval; give 00:30, or a whole hour from 01:00 to 23:00"},
      {"通常", "", "毎日", kAll, "一定間隔", "24:00", nullptr, "通常", "", "毎日",
       "\"24:00\" is not an interval; give 00:30, or a whole hour from 01:00 to 23:00"},
      {"通常", "", "毎日", kAll, "一定間隔", "00:00", nullptr, "通常", "", "毎日",
       "\"00:00\" is not an interval; give 00:30, or a whole hour from 01:00 to 23:00"},
      {"通常", "", "毎日", kAll, "一定間隔", nullptr, nullptr, "通常", "", "毎日",
       "一定間隔 needs a time: 00:30, or a whole hour from 01:00 to 23:00"},
      {"通常", "", "毎日", kAll, "指定時間", "24:00", nullptr, "通常", "", "毎日",
       "\"24:00\" is not a time of day; give HH:MM from 00:00 to 23:59"},
      {"通常", "", "毎日", kAll, "指定時間", "12:60", nullptr, "通常", "", "毎日",
       "\"12:60\" is not a time of day; give HH:MM from 00:00 to 23:59"},
      {"通常", "", "毎日", kAll, "指定時間", "7:5", nullptr, "通常", "", "毎日",
       "\"7:5\" is not a time of day; give HH:MM from 00:00 to 23:59"},
      {"通常", "", "毎日", kAll, "指定時間", "-1:00", nullptr, "通常", "", "毎日",
       "\"-1:00\" is not a time of day; give HH:MM from 00:00 to 23:59"},
      {"通常", "", "毎日", kAll, "指定時間", "0730", nullptr, "通常", "", "毎日",
       "\"0730\" is not a time of day; give HH:MM from 00:00 to 23:59"},
      {"一定間隔", "01:00", "毎日", kAll, "指定時間", nullptr, nullptr, "一定間隔", "01:00", "毎日",
       "指定時間 needs a time: HH:MM from 00:00 to 23:59"},
      {"通常", "", "毎日", kAll, "通常", "01:00", nullptr, "通常", "", "毎日",
       "通常 takes no time"},
      {"通常", "", "毎日", kAll, nullptr, "01:00", nullptr, "通常", "", "毎日",
       "通常 takes no time"},
      // The choices the script declared are the only ones offered.
      {"一定間隔", "01:00", "毎日", 1, "通常", nullptr, nullptr, "一定間隔", "01:00", "毎日",
       "通常 is not offered here; give 一定間隔 or 指定時間"},
      {"通常", "", "毎日", 0, "指定時間", "07:00", nullptr, "通常", "", "毎日",
       "指定時間 is not offered here; give 通常"},
      // The day dialog's own refusal, and what it has no box for.
      {"通常", "", "月", kAll, nullptr, nullptr, "", "通常", "", "月",
       "曜日を一つ以上指定してください。"},
      {"通常", "", "月", kAll, nullptr, nullptr, "月曜", "通常", "", "月",
       "\"曜\" is not a day; give 毎日, or days of 月火水木金土日"},
      {"通常", "", "月", kAll, nullptr, nullptr, "Mon", "通常", "", "月",
       "\"M\" is not a day; give 毎日, or days of 月火水木金土日"},
      // A refused day leaves the asked schedule unanswered too.
      {"通常", "", "月", kAll, "一定間隔", "01:00", "x", "通常", "", "月",
       "\"x\" is not a day; give 毎日, or days of 月火水木金土日"},
  };
  for (const Case& c : cases) Check(c);
}

}  // namespace
}  // namespace tovi::web
