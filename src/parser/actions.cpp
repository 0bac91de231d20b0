// STUB: the semantic actions.
#include "parser/actions.h"
void RunAction(ActionId, SemanticValue*, SemanticValue&) {}
