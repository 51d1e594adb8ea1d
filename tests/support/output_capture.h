// Takes the program's message boxes and debug lines for the life of a test,
// answering each box with a scripted result.
#pragma once

#include "afx/afx_output.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

class COutputCapture : public CAfxOutputSink
{
public:
    COutputCapture() { m_pPrevious = AfxSetOutputSink(this); }
    ~COutputCapture() override { AfxSetOutputSink(m_pPrevious); }

    // The answers of the next boxes, in order; IDOK once they run out.
    void AnswerBoxes(std::initializer_list<int> answers)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_answers.assign(answers);
    }

    std::vector<std::wstring> Boxes() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }

    std::vector<std::wstring> DebugLines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_debugLines;
    }

    bool HasDebugLine(const std::wstring& text) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const std::wstring& line : m_debugLines)
            if (line == text)
                return true;
        return false;
    }

    int OnMessageBox(LPCWSTR pszText, UINT) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.emplace_back(pszText);
        if (m_answers.empty())
            return IDOK;
        const int nAnswer = m_answers.front();
        m_answers.pop_front();
        return nAnswer;
    }

    void OnDebugString(LPCWSTR pszText) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_debugLines.emplace_back(pszText);
    }

private:
    CAfxOutputSink* m_pPrevious = nullptr;
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<std::wstring> m_boxes;
    std::vector<std::wstring> m_debugLines;
};
