// What a channel decoder reads of the engine that owns it: the open backup's
// device code, the low-spec setting and the sound output. The engine
// implements it; tests give a channel an owner of their own.
#pragma once

#include <cstdint>

class CAudio;

class IChannelOwner
{
public:
    virtual uint32_t Get_DeviceCode() const = 0;
    virtual int Get_LowSpec() const = 0;
    // Null when the engine has no sound output.
    virtual CAudio* Get_Audio() = 0;

protected:
    ~IChannelOwner() = default;
};
