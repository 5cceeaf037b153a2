#pragma once
// Every failure of a socket component: lookup, connect, read, time-out, refusal. The
// message is one short sentence for the user saying what went wrong.

#include "Exception.h"

class ESockError : public Exception
{
public:
    using Exception::Exception;
};
