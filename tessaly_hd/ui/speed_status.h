// The speed indicator: three triangles pointing the play direction, over
// which a light runs the faster the faster playback goes.
//
// Everything runs on the user-interface thread.
#pragma once

#include "afx/cwnd.h"

// The running light's timer.
constexpr UINT_PTR TIMER_SPEED_BLINK = 1;

class SpeedStatus : public CWnd
{
    DECLARE_DYNAMIC(SpeedStatus)

public:
    SpeedStatus() = default;
    ~SpeedStatus() override;

    // 1 forward, 0 backward; shows at the next paint.
    void SetDirection(int nForward) { m_nDirection = nForward; }
    // Runs the light at the speed's period; speed 0 starts nothing and
    // returns FALSE.
    BOOL StartBlink(int nSpeed);
    void StopBlink();
    // Stops the light and moves it one place.
    void Step();
    // No triangle lit.
    void Reset();

    int GetLit() const { return m_nLit; }
    int GetDirection() const { return m_nDirection; }
    BOOL IsStopped() const { return m_bStopped; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);

    DECLARE_MESSAGE_MAP()

private:
    int m_nLit = 0;
    int m_nDirection = 1;
    BOOL m_bStopped = TRUE;
};
