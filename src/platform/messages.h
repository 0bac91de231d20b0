// The messages of data/mensagens.tsv as the programs write them. The list is made from the
// table at build time (src/platform/messages.cmake writes message_rows.h); a report names its
// message by the row's code, msgTiposIncompativeis, and takes the text and the code from here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "message_rows.h"
#include "platform/cp850.h"
#include "platform/exit_status.h"

enum MessageId : std::uint8_t {
#define ALG_MESSAGE_ID(name, code, text) msg##name,
  ALG_MESSAGES(ALG_MESSAGE_ID)
#undef ALG_MESSAGE_ID
};

namespace message_texts {
#define ALG_MESSAGE_TEXT(name, code, text) inline constexpr auto k##name = text;
ALG_MESSAGES(ALG_MESSAGE_TEXT)
#undef ALG_MESSAGE_TEXT
}  // namespace message_texts

struct MessageRow {
  std::string_view Code;  // the row's code (ASCII), the event channel's "codigo"
  std::string_view Text;  // the text in code page 850, as the report writes it
};

inline constexpr MessageRow kMessages[] = {
#define ALG_MESSAGE_ROW(name, code, text) {code, message_texts::k##name.view()},
    ALG_MESSAGES(ALG_MESSAGE_ROW)
#undef ALG_MESSAGE_ROW
};
inline constexpr std::size_t kMessageCount = sizeof kMessages / sizeof kMessages[0];

constexpr std::string_view MessageText(MessageId id) { return kMessages[id].Text; }
constexpr std::string_view MessageCode(MessageId id) { return kMessages[id].Code; }

// The run-time errors of the table are those of the exit statuses (the rows named re...).
namespace message_texts {
inline constexpr int kRuntimeErrors[] = {
#define ALG_RUNTIME_ROW(number) number,
    ALG_RUNTIME_ERRORS(ALG_RUNTIME_ROW)
#undef ALG_RUNTIME_ROW
};
consteval bool RuntimeErrorsAreTheExitStatuses() {
  std::size_t statuses = 0;
  for (const ExitStatusRow& row : kExitStatuses) {
    if (row.Name[0] != 'r' || row.Name[1] != 'e') continue;
    ++statuses;
    bool listed = false;
    for (int number : kRuntimeErrors) listed = listed || number == row.Status;
    if (!listed) return false;
  }
  return statuses == sizeof kRuntimeErrors / sizeof kRuntimeErrors[0];
}
static_assert(RuntimeErrorsAreTheExitStatuses(),
              "every run-time error of ALG_EXIT_STATUSES has its row in data/mensagens.tsv, and no other");
}  // namespace message_texts
