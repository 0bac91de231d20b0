// PROG.DMP as a tree: every line is a node; a line belongs to the nearest line above it that
// stands less deep. A "->" line stands two columns deeper than its indentation.
export function parseDump(text) {
  const roots = [];
  const stack = [];
  for (const raw of text.split(/\r?\n/)) {
    if (raw.trim() === '') continue;
    const indent = raw.length - raw.trimStart().length;
    const body = raw.trimStart();
    const depth = indent + (body.startsWith('->') ? 2 : 0);
    const node = { text: body, level: depth, depth: 0, children: [] };
    while (stack.length > 0 && stack[stack.length - 1].level >= depth) stack.pop();
    if (stack.length > 0) {
      node.depth = stack.length;
      stack[stack.length - 1].children.push(node);
    } else {
      roots.push(node);
    }
    stack.push(node);
  }
  return roots;
}
