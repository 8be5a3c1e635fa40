/*
 * Keeps the latest input times and one action that can be used up, all from times the caller
 * passes in.
 */
#include "browser/user_gesture.h"

void UserGesture::NoteViewInput(Clock::time_point now) {
    m_lastViewInput = now;
}

void UserGesture::NoteDocumentInput(Clock::time_point now) {
    m_lastDocumentInput = now;
    m_available = now;
}

void UserGesture::NoteProgramLoad(Clock::time_point now) {
    m_lastViewInput = now;
    m_lastDocumentInput = now;
}

void UserGesture::Grant(Clock::time_point now) {
    NoteProgramLoad(now);
    m_available = now;
}

bool UserGesture::Take(Clock::time_point now) {
    // An action 4999 ms old counts, one of 5000 ms does not; either is used up.
    const bool fresh = m_available && now - *m_available < kSpan;
    m_available.reset();
    return fresh;
}

void UserGesture::DocumentLoaded() {
    m_available.reset();
}

bool UserGesture::LastInputInFrame() const {
    // Equal times, as NoteProgramLoad leaves them, do not count as frame input.
    return m_lastViewInput && (!m_lastDocumentInput || *m_lastDocumentInput < *m_lastViewInput);
}
