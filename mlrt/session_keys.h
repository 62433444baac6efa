#pragma once
// The threading each kind of runner is made with, read from the compute budget just before a
// cache is asked: the background scans sleep when idle, the editor's interactive model spins.
#include "mlrt/session.h"

namespace quillory {

// Face runners, text engine, image encoder: the budget's scan threads, no spinning.
SessionThreading scan_session_threading();
// The subject segmenter: the budget's interactive threads, spinning allowed.
SessionThreading interactive_session_threading();

}  // namespace quillory
