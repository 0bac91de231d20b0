// The views of a run beside the terminal: a tab for each, one shown at a time. Another module
// adds its view with addView(id, label) and fills the panel it gets back; onShow is called each
// time the view is chosen.
const list = () => document.getElementById('vistas');
const shown = new Map();

function choose(id) {
  for (const tab of list().querySelectorAll('[role="tab"]')) {
    const on = tab.id === 'vista-' + id;
    tab.setAttribute('aria-selected', String(on));
    tab.tabIndex = on ? 0 : -1;
    document.getElementById(tab.getAttribute('aria-controls')).hidden = !on;
  }
  shown.get(id)?.();
}

export function addView(id, label, onShow = null) {
  const tab = document.createElement('button');
  tab.type = 'button';
  tab.setAttribute('role', 'tab');
  tab.id = 'vista-' + id;
  tab.setAttribute('aria-controls', 'painel-' + id);
  tab.setAttribute('aria-selected', 'false');
  tab.tabIndex = -1;
  tab.textContent = label;
  list().append(tab);
  const panel = document.createElement('div');
  panel.id = 'painel-' + id;
  panel.setAttribute('role', 'tabpanel');
  panel.setAttribute('aria-labelledby', tab.id);
  panel.hidden = true;
  document.getElementById('painel-terminal').after(panel);
  if (onShow) shown.set(id, onShow);
  return panel;
}

export function showView(id) {
  choose(id);
}

export function initViews(onTerminal) {
  shown.set('terminal', onTerminal);
  list().addEventListener('click', (ev) => {
    const tab = ev.target.closest('[role="tab"]');
    if (tab) choose(tab.id.slice('vista-'.length));
  });
  // Arrow keys move between the views, as in any tab list.
  list().addEventListener('keydown', (ev) => {
    if (ev.key !== 'ArrowRight' && ev.key !== 'ArrowLeft') return;
    const tabs = [...list().querySelectorAll('[role="tab"]')];
    const at = tabs.indexOf(document.activeElement);
    if (at < 0) return;
    const next = tabs[(at + (ev.key === 'ArrowRight' ? 1 : tabs.length - 1)) % tabs.length];
    next.focus();
    choose(next.id.slice('vista-'.length));
  });
}
