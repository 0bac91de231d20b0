// The one append rule of every list of the tree.
#pragma once
#include "platform/fatal.h"
#include "platform/messages.h"

// Appends a complete element. A list whose First is set but whose Last is not is
// inconsistent: a fatal internal error with the message of the operation that found it.
template <typename List, typename Elem>
void AppendElement(List* list, Elem* e, MessageId message) {
  if (list->First == nullptr) {
    list->First = e;
  } else if (list->Last != nullptr) {
    list->Last->Next = e;
  } else {
    FatalInternal(message);
  }
  list->Last = e;
  e->Next = nullptr;
}
