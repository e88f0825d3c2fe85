#pragma once
// One shared instance of a form for the whole program: made on first use, reused after
// that, and freed on request (the owner's teardown). A form deleted by someone else is
// noticed and made anew on the next use.
#include <QPointer>

template <class TForm> class TSharedForm {
public:
    TForm *Get()
    {
        if (!m_form)
            m_form = new TForm();
        return m_form;
    }
    // The instance when it exists; null before the first use and after Free.
    TForm *Existing() const { return m_form; }
    void Free()
    {
        delete m_form.data();
        m_form = nullptr;
    }

private:
    QPointer<TForm> m_form;
};
