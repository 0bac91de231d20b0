// STUB: the grammar description read by the table generator.
#pragma once
