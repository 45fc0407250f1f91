// The stock control classes (CButton, CStatic, CEdit, CComboBox, CListBox, CScrollBar) and CWaitCursor.
#pragma once
