// No page: a program on the desktop takes and offers its recordings as files.
#include "platform/page.h"

bool PageHostsRecordings() { return false; }
void PageOnRecording(TPageRecordingHandler /*handler*/) {}
void PageWaitRecording() {}
void PageOfferRecording(std::span<const std::uint8_t> /*bytes*/) {}
