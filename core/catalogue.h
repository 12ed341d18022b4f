// The message catalogue: every text the module shows to the caller or writes
// into a notification message in the caller's language. Each build of the
// module carries one edition (core/text/catalogue_en.cc or catalogue_de.cc).
#pragma once

#include <cstdint>

#define UPSIEVE_CATALOGUE(X)                                                                       \
  X(MSG_INDEX_IN_USE)                                                                              \
  X(MSG_INDEX_OPEN_FAILED)                                                                         \
  X(MSG_INDEX_UPDATING)                                                                            \
  X(MSG_INFORM_SYSOP)                                                                              \
  X(MSG_DONE)                                                                                      \
  X(MSG_ALREADY_HERE) X(MSG_DIZ_CHOICE_1) X(MSG_DIZ_CHOICE_2) X(MSG_TEXT_GENERATED) X(             \
      MSG_NEW_UPLOAD) X(MSG_HELLO) X(MSG_GLAD_TO_APPEND) X(MSG_TO_MY_FILEBASE) X(MSG_MANY_THANKS)  \
      X(MSG_THANKS_FOR_UPLOAD) X(MSG_GENERATED_BY) X(MSG_IS_DUPE) X(MSG_DUPE_ADVICE_1)             \
          X(MSG_DUPE_ADVICE_2) X(MSG_PRESS_ANY_KEY) X(MSG_WAIT) X(MSG_UPDATING_STATISTICS)         \
              X(MSG_CANNOT_DECOMPRESS) X(MSG_VIRUS) X(MSG_TOO_OLD) X(MSG_NO_DIZ)                   \
                  X(MSG_ENTER_DESCRIPTION) X(MSG_FOR) X(MSG_FOUR_LINES) X(MSG_PRIVATE_HINT)        \
                      X(MSG_WITH_A) X(MSG_FINISH_DESCRIPTION) X(MSG_ONE_LINE_MINIMUM) X(           \
                          MSG_WRONG_CFG_VERSION) X(MSG_TO_CONTINUE) X(MSG_LAST_UPLOAD_INCOMPLETE)  \
                          X(MSG_WOULD_YOU) X(MSG_CHOICE_CONTINUE) X(MSG_CHOICE_CHECK_ONLY)         \
                              X(MSG_CHOICE_DELETE) X(MSG_YOUR_CHOICE) X(MSG_PROTOCOL_SELECTION)    \
                                  X(MSG_QUIT_WITHOUT_CHOICE) X(MSG_PREENTRY_INTRO_1)               \
                                      X(MSG_PREENTRY_INTRO_2) X(MSG_PREENTRY_INTRO_3)              \
                                          X(MSG_ASK_ENTER_NAMES) X(MSG_FILE_NAME)                  \
                                              X(MSG_READY_TO_START) X(MSG_ASK_TERMINATE)           \
                                                  X(MSG_LETS_GO) X(MSG_CHECKING_UPLOADS)           \
                                                      X(MSG_PRESS) X(MSG_TO_TERMINATE_OR)          \
                                                          X(MSG_TERMINATING_CALL) X(MSG_NODE_BUSY) \
                                                              X(MSG_DISK_FULL)

#define UPSIEVE_DECLARE_TEXT(id) extern const char* const id;
UPSIEVE_CATALOGUE(UPSIEVE_DECLARE_TEXT)
#undef UPSIEVE_DECLARE_TEXT

// The twelve month abbreviations run together, three characters each.
extern const char* const MSG_MONTHS;
// "en" or "de": the edition this build carries.
extern const char* const kEdition;

// Sets the colour, then prints the text literally.
void PrintInColor(uint8_t attribute, const char* text);
