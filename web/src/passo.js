// "Passo a passo": the program runs in step mode (the learner answers LEIA in the terminal as
// usual), every executed command is recorded, and then the learner moves freely through the
// run: next and previous command, next and previous pass of the current loop, to a stop mark
// set in the editor's gutter, first and last, a slider. Each step shows its line in the
// editor, the variables (the changed ones marked, with the value before), the test's outcome,
// the console as it stood, and its shape in the flowchart.
import { RangeSet, StateEffect, StateField } from '@codemirror/state';
import { Decoration, EditorView, GutterMarker, gutter } from '@codemirror/view';
import { Recording, STEP_LIMIT } from './recording.js';
import { kind } from './kinds.js';

const REPITA = kind('repita');  // its test true ends the loop

const $ = (id) => document.getElementById(id);

// ---- The editor: the current step's line and the stop marks ----

const setCurrent = StateEffect.define();
const currentLine = StateField.define({
  create: () => Decoration.none,
  update(deco, tr) {
    for (const e of tr.effects) {
      if (e.is(setCurrent)) {
        deco = e.value == null ? Decoration.none
          : Decoration.set([Decoration.line({ class: 'cm-linha-passo' }).range(e.value)]);
      }
    }
    return tr.docChanged ? Decoration.none : deco;
  },
  provide: (f) => EditorView.decorations.from(f),
});

class StopMarker extends GutterMarker {
  constructor(spacer) {
    super();
    this.spacer = spacer;
  }
  toDOM() {
    const s = document.createElement('span');
    s.className = this.spacer ? 'marca-espaco' : 'marca-parada';
    s.textContent = '●';
    if (!this.spacer) s.title = 'Marca de parada';
    return s;
  }
}
const stopMarker = new StopMarker(false);
const spacerMarker = new StopMarker(true);  // gives the gutter its width
const toggleMark = StateEffect.define();
const clearMarks = StateEffect.define();
const stopMarks = StateField.define({
  create: () => RangeSet.empty,
  update(set, tr) {
    set = set.map(tr.changes);
    for (const e of tr.effects) {
      if (e.is(clearMarks)) set = RangeSet.empty;
      if (!e.is(toggleMark)) continue;
      let had = false;
      set.between(e.value, e.value, () => { had = true; });
      set = had ? set.update({ filter: (from) => from !== e.value })
        : set.update({ add: [stopMarker.range(e.value)] });
    }
    return set;
  },
});

function markedLines(view) {
  const lines = new Set();
  const cursor = view.state.field(stopMarks).iter();
  for (; cursor.value; cursor.next()) lines.add(view.state.doc.lineAt(cursor.from).number);
  return lines;
}

// ---- The panel ----

const PANEL = `
  <h2>Passo a passo</h2>
  <p id="passo-estado" role="status">Clique em “Passo a passo” (ao lado de Executar): o programa roda
    guardando cada comando (responda aos LEIA no terminal, como sempre) e depois você anda pela execução.</p>
  <div id="passo-corpo" hidden>
    <div class="barra" role="toolbar" aria-label="Mover pela execução">
      <button id="passo-primeiro" type="button" title="Primeiro passo (Home)">|◀ Início</button>
      <button id="passo-volta-laco" type="button" title="Passagem anterior do laço (PageUp)">◀◀ Laço</button>
      <button id="passo-anterior" type="button" title="Comando anterior (←)">◀ Anterior</button>
      <button id="passo-proximo" type="button" title="Próximo comando (→)">Próximo ▶</button>
      <button id="passo-avanca-laco" type="button" title="Próxima passagem do laço (PageDown)">Laço ▶▶</button>
      <button id="passo-ultimo" type="button" title="Último passo (End)">Fim ▶|</button>
      <button id="passo-marca" type="button" title="Continuar até uma linha marcada (C)">Até a marca</button>
      <label title="Vai até a próxima vez que a linha é executada (L)">Até a linha
        <input id="passo-ir" type="number" min="1" step="1" inputmode="numeric"></label>
      <button id="passo-fluxo" type="button" aria-pressed="false" title="Mostrar o fluxograma aqui (F)">Fluxograma</button>
      <button id="passo-de-novo" type="button" title="Gravar de novo, com as mesmas respostas aos LEIA">Gravar de novo</button>
    </div>
    <input id="passo-deslizar" type="range" min="1" max="1" value="1" aria-label="Passo da execução">
    <p><strong id="passo-numero"></strong> · <span id="passo-linha"></span> <strong id="passo-teste"></strong></p>
    <p id="passo-aviso" class="passo-aviso" role="status"></p>
    <div class="passo-lados">
      <table class="variaveis"><thead><tr><th>Variável</th><th>Valor</th><th></th></tr></thead>
        <tbody id="passo-variaveis"></tbody></table>
      <pre id="passo-console" class="console" aria-label="O console depois deste passo"></pre>
    </div>
    <p class="teclas">Teclas (com o painel em foco): → próximo · ← anterior · PageDown/PageUp próxima/anterior
      passagem do laço · Home/End primeiro/último · C até a marca · M marca ou desmarca a linha atual ·
      L até a linha (digite o número e Enter) · F fluxograma. Clique na margem do editor, à esquerda dos números, para pôr ou tirar uma marca de parada.</p>
  </div>
  <div id="fluxo" hidden>
    <h3>Fluxograma</h3>
    <div id="fluxo-desenho" class="fluxo-desenho"></div>
  </div>`;

export function initPasso({ editor, extraExtensions, startRun, programName, encode, decode, addView, showView, fileUrl }) {
  // The panel is a view beside the terminal; the button that records a run stands by Executar.
  const view = addView('passo', 'Passo a passo', () => $('passo').focus());
  const section = document.createElement('section');
  section.id = 'passo';
  section.className = 'passo';
  section.tabIndex = -1;
  section.setAttribute('aria-label', 'Passo a passo');
  section.innerHTML = PANEL;
  view.append(section);
  const button = document.createElement('button');
  button.type = 'button';
  button.id = 'passo-gravar';
  button.textContent = 'Passo a passo';
  button.title = 'Executar guardando cada comando, para seguir a execução passo a passo';
  $('parar').after(button);

  const extensions = [
      currentLine, stopMarks,
      gutter({
        class: 'cm-marcas',
        markers: (v) => v.state.field(stopMarks),
        initialSpacer: () => spacerMarker,
        domEventHandlers: {
          mousedown(view, line) {
            view.dispatch({ effects: toggleMark.of(line.from) });
            if (rec) show(at);
            return true;
          },
        },
      }),
  ];
  extraExtensions.push(...extensions);
  if (editor.state.field(currentLine, false) === undefined) editor.dispatch({ effects: StateEffect.appendConfig.of(extensions) });

  const panel = $('passo');
  let rec = null;
  let at = 0;
  let prefix = '';
  let message = '';
  let flowchart = null;   // the SVG element
  let flowProgram = null; // the program it draws

  function toggleAt(line) {
    const doc = editor.state.doc;
    if (line < 1 || line > doc.lines) return;
    editor.dispatch({ effects: toggleMark.of(doc.line(line).from) });
  }

  async function record(input) {
    const name = programName();
    const source = editor.state.doc.toString();
    let r = null;
    showView('terminal');
    $('passo-estado').textContent = input ? 'Executando de novo com as mesmas respostas…'
      : 'Gravando a execução: responda aos LEIA no terminal, como sempre.';
    $('passo-corpo').hidden = true;
    const onEvents = (msg) => {
      if (msg.type === 'gravando') $('passo-estado').textContent = `Gravando… ${msg.steps.toLocaleString('pt-BR')} passos.`;
      else r = Recording.from(msg.data);
    };
    const result = await startRun({
      dialect: $('dialeto').value,
      files: [{ name, bytes: encode(source) }],
      answers: [name],
      input: input || null,
      steps: STEP_LIMIT,
      onEvents,
    });
    rec = r;
    if (rec) {
      rec.source = source;
      rec.dump = result.dump;
    }
    // The phase lines, with the file name typed at its prompt as the terminal showed it.
    prefix = result.stdout && rec ? decode(result.stdout.subarray(0, rec.saida)).replace(/\r/g, '').replace('?\b', name + '\n') : '';
    flowchart = null;
    flowProgram = rec ? rec.program : null;
    if (!rec || rec.length === 0) {
      $('passo-estado').textContent = result.stopped ? 'A gravação foi interrompida pelo botão Parar.'
        : rec ? 'O programa não executou nenhum comando.' : 'O programa não foi executado (veja o resultado ao lado).';
      $('passo-corpo').hidden = true;
      return;
    }
    $('passo-corpo').hidden = false;
    $('passo-deslizar').max = String(rec.length);
    at = 1;
    showView('passo');
    show(1);
    panel.focus();
    if (!$('fluxo').hidden) drawFlow();
  }

  function status() {
    const parts = [`${rec.length.toLocaleString('pt-BR')} passos gravados`];
    if (rec.exhausted) {
      parts.push(`a gravação parou no passo ${rec.length.toLocaleString('pt-BR')} (o limite desta página)`
        + (rec.taken > rec.length ? `; a execução seguiu até o passo ${rec.taken.toLocaleString('pt-BR')}` : ''));
    }
    if (rec.consoleCut) parts.push('a saída ficou longa demais: o console mostra o começo dela');
    return parts.join('; ') + '.';
  }

  function show(k) {
    if (!rec) return;
    at = Math.max(1, Math.min(k, rec.length));
    const s = rec.step(at);
    $('passo-estado').textContent = status();
    $('passo-numero').textContent = `Passo ${at.toLocaleString('pt-BR')} de ${rec.length.toLocaleString('pt-BR')}`;
    $('passo-linha').textContent = `linha ${s.linha}: ${s.texto}`;
    $('passo-teste').textContent = s.teste == null ? ''
      : `Teste: ${s.teste ? 'verdadeiro' : 'falso'}` + (s.comando === REPITA.step ? (s.teste ? ' (o laço termina)' : ' (o laço continua)') : '');
    $('passo-deslizar').value = String(at);
    $('passo-aviso').textContent = message;
    message = '';
    // The variables after this step; the ones it assigned marked, with the value before.
    const now = rec.valuesAfter(at);
    const before = rec.valuesAfter(at - 1);
    const changed = new Set(rec.assigned(at));
    const body = $('passo-variaveis');
    body.replaceChildren(...rec.vars.map((v, i) => {
      const tr = document.createElement('tr');
      if (changed.has(i)) tr.className = 'mudou';
      const show1 = (x) => (v.tipo === 'literal' ? `"${x}"` : x);
      const cells = [v.nome, show1(now[i]), changed.has(i) ? 'antes: ' + show1(before[i]) : ''];
      for (const c of cells) {
        const td = document.createElement('td');
        td.textContent = c;
        tr.append(td);
      }
      return tr;
    }));
    const con = $('passo-console');
    con.textContent = prefix + rec.consoleAfter(at);
    con.scrollTop = con.scrollHeight;
    // The line in the editor, and the shape in the flowchart.
    const doc = editor.state.doc;
    if (editor.state.doc.toString() === rec.source && s.linha >= 1 && s.linha <= doc.lines) {
      const pos = doc.line(s.linha).from;
      editor.dispatch({ effects: [setCurrent.of(pos), EditorView.scrollIntoView(pos, { y: 'nearest' })] });
    } else {
      editor.dispatch({ effects: setCurrent.of(null) });
    }
    if (flowchart) {
      for (const n of flowchart.querySelectorAll('.atual')) n.classList.remove('atual');
      const node = flowchart.querySelector(`g[id="c${s.id}"]`);
      if (node) {
        node.classList.add('atual');
        node.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      }
    }
  }

  const moves = {
    primeiro: () => show(1),
    ultimo: () => show(rec.length),
    anterior: () => { if (at <= 1) message = 'Este é o primeiro passo.'; show(at - 1); },
    proximo: () => { if (at >= rec.length) message = 'Este é o último passo gravado.'; show(at + 1); },
    voltaLaco: () => {
      const k = rec.pass(at, -1);
      if (!k) message = 'Não há passagem anterior deste laço.';
      show(k || at);
    },
    avancaLaco: () => {
      const k = rec.pass(at, 1);
      if (!k) message = 'Não há outra passagem deste laço.';
      show(k || at);
    },
    marca: () => {
      const marked = markedLines(editor);
      if (marked.size === 0) {
        message = 'Nenhuma marca: clique na margem do editor, ao lado do número da linha (ou tecle M).';
        show(at);
        return;
      }
      const k = rec.find(at, 1, (i) => marked.has(rec.line[i]));
      if (!k) message = 'Nenhuma linha marcada é executada depois deste passo.';
      show(k || rec.length);
    },
    marcar: () => {
      toggleAt(rec.step(at).linha);
      show(at);
    },
    fluxograma: () => toggleFlow(),
    linha: () => $('passo-ir').focus(),
  };

  // To the next execution of a typed line.
  function toLine(line) {
    const k = rec.find(at, 1, (i) => rec.line[i] === line);
    if (!k) message = `A linha ${line} não é executada depois deste passo.`;
    show(k || at);
  }

  async function drawFlow() {
    if (!flowProgram) {
      $('fluxo-desenho').textContent = 'Grave uma execução (Passo a passo) para ver o fluxograma do programa.';
      return;
    }
    $('fluxo-desenho').textContent = 'Desenhando…';
    if (!self.algFluxograma) {
      await new Promise((resolve, reject) => {
        const s = document.createElement('script');
        s.src = fileUrl('fluxograma.js');
        s.onload = resolve;
        s.onerror = () => reject(new Error('não foi possível carregar o desenho'));
        document.head.append(s);
      });
    }
    flowchart = await self.algFluxograma.drawFlowchart(flowProgram);
    $('fluxo-desenho').replaceChildren(flowchart);
    if (rec) show(at);
  }

  function toggleFlow() {
    const f = $('fluxo');
    f.hidden = !f.hidden;
    $('passo-fluxo').setAttribute('aria-pressed', String(!f.hidden));
    if (!f.hidden && !flowchart) {
      drawFlow().catch((e) => { $('fluxo-desenho').textContent = 'O fluxograma não pôde ser desenhado: ' + e.message; });
    }
  }

  $('passo-gravar').addEventListener('click', () => record(null));
  $('passo-de-novo').addEventListener('click', () => {
    if (rec) record(encode(rec.answers.map((a) => a + '\n').join('')));
  });
  for (const [id, move] of Object.entries({
    'passo-primeiro': 'primeiro', 'passo-volta-laco': 'voltaLaco', 'passo-anterior': 'anterior',
    'passo-proximo': 'proximo', 'passo-avanca-laco': 'avancaLaco', 'passo-ultimo': 'ultimo',
    'passo-marca': 'marca', 'passo-fluxo': 'fluxograma',
  })) {
    $(id).addEventListener('click', () => { if (rec || move === 'fluxograma') moves[move](); });
  }
  $('passo-deslizar').addEventListener('input', (ev) => show(Number(ev.target.value)));
  $('passo-ir').addEventListener('keydown', (ev) => {
    if (ev.key !== 'Enter' || !rec) return;
    ev.preventDefault();
    const line = Number(ev.target.value);
    if (Number.isInteger(line) && line > 0) toLine(line);
    panel.focus();
  });
  const keys = {
    ArrowRight: 'proximo', ArrowLeft: 'anterior', PageDown: 'avancaLaco', PageUp: 'voltaLaco',
    Home: 'primeiro', End: 'ultimo', c: 'marca', C: 'marca', m: 'marcar', M: 'marcar', f: 'fluxograma', F: 'fluxograma',
    l: 'linha', L: 'linha',
  };
  panel.addEventListener('keydown', (ev) => {
    if (ev.target.tagName === 'INPUT' && ev.target.type !== 'range') return;  // typing a line number
    const move = keys[ev.key];
    if (!move || ev.ctrlKey || ev.altKey || ev.metaKey || (!rec && move !== 'fluxograma')) return;
    ev.preventDefault();
    moves[move]();
  });

  return {
    recording: () => rec,
    at: () => at,
    show,
    markLine: (line) => toggleAt(line),
    clearMarks: () => editor.dispatch({ effects: clearMarks.of(null) }),
    record,
    flowchart: () => flowchart,
    drawFlow,
  };
}
