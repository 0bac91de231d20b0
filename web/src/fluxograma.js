// The program as a flowchart, the same drawing as `alg fluxograma`: the Graphviz text is
// written here from the channel's `programa` event and drawn by the browser build of Graphviz,
// loaded on demand (this file is its own bundle). Each command's shape has the id `c<id>`.
import { instance } from '@viz-js/viz';
import { kind } from './kinds.js';

// The kinds this drawing gives a shape of their own (the interpreter's command table); the
// others are plain boxes with their text.
const LEIA = kind('leia'), ESCREVA = kind('escreva'), ATRIBUICAO = kind('atribuicao'),
  INTERROMPA = kind('interrompa'), SE = kind('se'), ENQUANTO = kind('enquanto'), REPITA = kind('repita'),
  PARA = kind('para');

const LABEL_WIDTH = 28;

// A label for dot: broken at blanks outside text literals into lines of about LABEL_WIDTH.
function label(text) {
  const plain = [...text].map((c) => (c.charCodeAt(0) < 32 ? '^' + String.fromCharCode(c.charCodeAt(0) + 64) : c)).join('');
  const words = [];
  let word = '';
  let quoted = false;
  for (const c of plain) {
    if (c === '"') quoted = !quoted;
    if (c === ' ' && !quoted) {
      words.push(word);
      word = '';
    } else {
      word += c;
    }
  }
  words.push(word);
  const lines = [''];
  for (const w of words) {
    const last = lines[lines.length - 1];
    if (last !== '' && [...last].length + 1 + [...w].length > LABEL_WIDTH) lines.push(w);
    else lines[lines.length - 1] = last === '' ? w : last + ' ' + w;
  }
  return lines.map((l) => l.replace(/["\\]/g, '\\$&')).join('\\n');
}

const isNumber = (s) => s !== '' && s != null && Number.isFinite(Number(s));

export function dotSource(program) {
  let out = 'digraph fluxograma {\n'
    + '  graph [fontname="Helvetica", nodesep=0.3, ranksep=0.3, newrank=true];\n'
    + '  node [fontname="Helvetica", fontsize=11, style=filled, fillcolor="#ffffff", color="#333333"];\n'
    + '  edge [fontname="Helvetica", fontsize=10, color="#555555", fontcolor="#333333", arrowsize=0.7];\n'
    + '  inicio [id="inicio", class="inicio", shape=oval, label="Início"];\n';
  let count = 0;
  let group = 'g0';
  let groups = 0;
  const node = (name, cls, shape, text, line) => {
    out += `  ${name} [id="${name}", class="${cls}", shape=${shape}, label="${label(text)}", tooltip="linha ${line}", group=${group}];\n`;
  };
  const edge = (from, to, lab, back) => {
    const attrs = [];
    if (lab) attrs.push(`label=" ${lab} "`);
    if (back) attrs.push('class="volta"');
    out += `  ${from} -> ${to}${attrs.length ? ' [' + attrs.join(', ') + ']' : ''};\n`;
  };
  const join = (open, to, back) => { for (const p of open) edge(p.from, to, p.label, back); };
  const point = (stem) => {
    const name = stem + ++count;
    out += `  ${name} [shape=point, width=0.06, label="", group=${group}];\n`;
    return name;
  };
  // The commands of one block share a group: dot keeps them in one straight column.
  const list = (cmds, open, breaks) => {
    const outer = group;
    group = 'g' + ++groups;
    for (const c of cmds || []) open = one(c, open, breaks);
    group = outer;
    return open;
  };
  const one = (c, open, breaks) => {
    const id = 'c' + c.id;
    switch (c.comando) {
      case LEIA.step: case ESCREVA.step:
        node(id, c.comando, 'parallelogram', c.texto, c.linha);
        join(open, id);
        return [{ from: id }];
      case ATRIBUICAO.step:
        node(id, ATRIBUICAO.step, 'box', c.texto, c.linha);
        join(open, id);
        return [{ from: id }];
      case INTERROMPA.step:
        node(id, INTERROMPA.step, 'box', INTERROMPA.word, c.linha);
        join(open, id);
        if (breaks) breaks.push({ from: id });
        return [];
      case SE.step: {
        node(id, SE.step, 'diamond', c.condicao, c.linha);
        join(open, id);
        const outs = [...list(c.entao, [{ from: id, label: 'Sim' }], breaks),
          ...list(c.senao, [{ from: id, label: 'Não' }], breaks)];
        if (outs.length < 2) return outs;
        const j = point('j');
        for (const p of outs) out += `  ${p.from} -> ${j}${p.label ? ` [label=" ${p.label} "]` : ''} [arrowhead=none];\n`;
        return [{ from: j }];
      }
      case ENQUANTO.step: {
        node(id, ENQUANTO.step, 'diamond', c.condicao, c.linha);
        join(open, id);
        const exits = [];
        join(list(c.corpo, [{ from: id, label: 'Sim' }], exits), id, true);
        return [{ from: id, label: 'Não' }, ...exits];
      }
      case REPITA.step: {
        const start = point('r');
        join(open, start);
        const exits = [];
        const body = list(c.corpo, [{ from: start }], exits);
        if (!c.condicao) {
          join(body, start, true);
          return exits;
        }
        node(id, REPITA.step, 'diamond', c.condicao, c.linha);
        join(body, id);
        edge(id, start, 'Não', true);
        return [{ from: id, label: 'Sim' }, ...exits];
      }
      case PARA.step: {
        const known = isNumber(c.de) && isNumber(c.ate);
        const by = c.passo == null || c.passo === '' ? '1' : c.passo;
        const size = isNumber(by) && Number(by) < 0 ? by.slice(1) : by;
        let test;
        let next;
        if (known && Number(c.ate) >= Number(c.de)) {
          test = `${c.indice} <= ${c.ate}`;
          next = `${c.indice} <- ${c.indice} + ${size}`;
        } else if (known) {
          test = `${c.indice} >= ${c.ate}`;
          next = `${c.indice} <- ${c.indice} - ${size}`;
        } else {
          test = `${c.indice} até ${c.ate}`;
          next = `próximo ${c.indice} (passo ${size})`;
        }
        node(id + '_inicio', PARA.step + '_inicio', 'box', `${c.indice} <- ${c.de}`, c.linha);
        join(open, id + '_inicio');
        node(id, PARA.step, 'diamond', test, c.linha);
        edge(id + '_inicio', id);
        const exits = [];
        const body = list(c.corpo, [{ from: id, label: 'Sim' }], exits);
        // The step stands with the body, out of the column of the loop's own block.
        const outer = group;
        group = 'g' + ++groups;
        node(id + '_passo', PARA.step + '_passo', 'box', next, c.linha);
        group = outer;
        join(body, id + '_passo');
        edge(id + '_passo', id, '', true);
        return [{ from: id, label: 'Não' }, ...exits];
      }
      default:
        node(id, 'outro', 'box', c.texto, c.linha);
        join(open, id);
        return [{ from: id }];
    }
  };
  const open = list(program.comandos, [{ from: 'inicio' }], null);
  out += '  fim [id="fim", class="fim", shape=oval, label="Fim"];\n';
  join(open, 'fim');
  return out + '}\n';
}

let viz = null;
export async function drawFlowchart(program) {
  if (!viz) viz = await instance();
  return viz.renderSVGElement(dotSource(program));
}

self.algFluxograma = { dotSource, drawFlowchart };
