#include "ResetWatch.h"

// Nothing is watched here: a reset reads as an orderly close.

void TResetWatch::Watch(qintptr) noexcept {}

TResetWatch::~TResetWatch() = default;

void TResetWatch::Release() noexcept {}

bool TResetWatch::PeerReset() const noexcept
{
    return false;
}
