-- Drives `alg lsp` through Neovim's LSP client and checks the server's real answers:
-- diagnostics (range in UTF-16 units on a line with accents and a character outside the
-- basic plane, text), the code action's edit (applied by the client, also in a code page 850
-- file opened as such) and that it is withheld when the corrected line still fails, hover,
-- completion (every keyword with its meaning of data/palavras.tsv), definition, symbols, and
-- the dialect chosen by the setting, by its change and by the first-line comment. Prints
-- "lsp: all checks passed" at the end, or exits 1.
local alg = os.getenv('ALG_LSP_TEST_ALG')
local dir = os.getenv('ALG_LSP_TEST_DIR')
local source_dir = vim.fn.fnamemodify(debug.getinfo(1, 'S').source:sub(2), ':p:h:h:h')
local failures = 0

local function say(s) io.stderr:write(s .. '\n') end
local function check(ok, what, got)
  if ok then
    say('ok: ' .. what)
  else
    failures = failures + 1
    say('FAIL: ' .. what .. ' -- got ' .. vim.inspect(got))
  end
end

-- The meaning of a word as data/palavras.tsv writes it.
local function meaning(word)
  for _, line in ipairs(vim.fn.readfile(source_dir .. '/data/palavras.tsv')) do
    local w, m = line:match('^([^\t]+)\t(.*)$')
    if w == word then return m end
  end
end

local published = {}
local function start(init_options)
  return vim.lsp.start_client({
    name = 'alg',
    cmd = { alg, 'lsp' },
    root_dir = dir,
    init_options = init_options,
    handlers = {
      ['textDocument/publishDiagnostics'] = function(_, result) published[result.uri] = result end,
    },
  })
end

local function open(client_id, name, lines)
  local path = dir .. '/' .. name
  vim.fn.writefile(lines, path)
  vim.cmd('edit ' .. vim.fn.fnameescape(path))
  local buf = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(buf, client_id)
  return buf, vim.uri_from_fname(path)
end

-- The diagnostics the server published for the buffer's text: after opening, the first ones;
-- after a change, those of the buffer's version (the client numbers changes by changedtick).
local function diagnostics(buf, uri, changed)
  local version = vim.api.nvim_buf_get_changedtick(buf)
  local arrived = vim.wait(20000, function()
    local d = published[uri]
    return d ~= nil and (not changed or d.version == version)
  end, 5)
  if not arrived then
    failures = failures + 1
    say('FAIL: no diagnostics for ' .. uri .. ' version ' .. version)
    return {}
  end
  return published[uri].diagnostics
end

local function request(client_id, buf, method, params)
  local r, err = vim.lsp.get_client_by_id(client_id).request_sync(method, params, 20000, buf)
  if r == nil or r.err ~= nil then
    failures = failures + 1
    say('FAIL: ' .. method .. ': ' .. vim.inspect(err or r.err))
    return nil
  end
  return r.result
end

local function at(uri, line, character)
  return { textDocument = { uri = uri }, position = { line = line, character = character } }
end

local function main()
  local full = start({ alg = { dialeto = 'completo' } })

  -- A misspelt name after an accented letter and a character outside the basic plane: the
  -- name starts at byte 24, character 20, UTF-16 unit 21.
  local program = {
    'ALGORITMO MEDIA',
    'DECLARE',
    'NOTA, MEDIA NUMERICO',
    'FIM_DECLARE',
    'LEIA NOTA',
    'MEDIA <- NOTA / 2',
    'ESCREVA "Média 😀:", MEDA',
    'FIM_ALGORITMO.',
  }
  local buf, uri = open(full, 'media.alg', program)
  local d = diagnostics(buf, uri)
  check(#d == 1, 'one diagnostic for the misspelt name', d)
  if #d == 1 then
    local r = d[1].range
    check(r.start.line == 6 and r.start.character == 21 and r['end'].line == 6 and r['end'].character == 25,
      'its range is the name, in UTF-16 units', r)
    check(d[1].severity == 1 and d[1].code == 'nome_parecido', 'an error with the diagnosis code', d[1])
    check(d[1].message:find('MEDA', 1, true) and d[1].message:find('MEDIA?', 1, true),
      'its text names the mistake and the declared name', d[1].message)
  end

  -- The fix: the corrected line, checked by the server, applied by the client.
  local actions = request(full, buf, 'textDocument/codeAction', {
    textDocument = { uri = uri },
    range = { start = { line = 6, character = 0 }, ['end'] = { line = 6, character = 0 } },
    context = { diagnostics = d },
  }) or {}
  check(#actions == 1 and actions[1].kind == 'quickfix', 'one quick fix', actions)
  if #actions == 1 then
    local edits = actions[1].edit.changes[uri]
    check(#edits == 1 and edits[1].newText == 'ESCREVA "Média 😀:", MEDIA', 'the edit holds the corrected line', edits)
    check(edits[1].range.start.line == 6 and edits[1].range.start.character == 0 and edits[1].range['end'].line == 6 and
      edits[1].range['end'].character == 25, 'the edit replaces the whole line (25 UTF-16 units)', edits[1].range)
    vim.lsp.util.apply_workspace_edit(actions[1].edit, 'utf-16')
    check(vim.api.nvim_buf_get_lines(buf, 6, 7, true)[1] == 'ESCREVA "Média 😀:", MEDIA', 'the client applied it',
      vim.api.nvim_buf_get_lines(buf, 6, 7, true))
    local after = diagnostics(buf, uri, true)
    check(#after == 0, 'the corrected program has no diagnostic', after)
  end

  -- Hover: a name after the wide character (UTF-16 unit 21), a keyword.
  local h = request(full, buf, 'textDocument/hover', at(uri, 6, 22))
  check(h and h.contents.value == 'variável MEDIA: NUMERICO (declarada na linha 3)', 'hover on a name', h)
  check(h and h.range.start.character == 21 and h.range['end'].character == 26, 'hover range in UTF-16 units', h and h.range)
  h = request(full, buf, 'textDocument/hover', at(uri, 4, 1))
  check(h and h.contents.value == 'LEIA: ' .. meaning('LEIA'), 'hover on a keyword: its meaning from the table', h)

  -- Go to declaration, from the assignment's target.
  local loc = request(full, buf, 'textDocument/definition', at(uri, 5, 2))
  check(loc and loc.uri == uri and loc.range.start.line == 2 and loc.range.start.character == 6 and
    loc.range['end'].character == 11, 'the declaration of MEDIA', loc)

  -- Symbols: the program and its declarations.
  local symbols = request(full, buf, 'textDocument/documentSymbol', { textDocument = { uri = uri } }) or {}
  local s = symbols[1] or {}
  check(#symbols == 1 and s.name == 'MEDIA' and s.kind == 2 and s.range.start.line == 0 and s.range['end'].line == 7,
    'the program is the outer symbol', s)
  local names = {}
  for _, c in ipairs(s.children or {}) do table.insert(names, c.name .. ':' .. c.detail .. ':' .. c.kind) end
  check(table.concat(names, ' ') == 'NOTA:NUMERICO:13 MEDIA:NUMERICO:13', 'its declarations', names)

  -- Completion: declared names, keywords, block snippets.
  local function labels(result)
    local by = {}
    for _, item in ipairs((result or {}).items or result or {}) do by[item.label] = item end
    return by
  end
  local items = labels(request(full, buf, 'textDocument/completion', at(uri, 5, 0)))
  check(items['NOTA'] and items['NOTA'].kind == 6 and items['NOTA'].detail == 'NUMERICO', 'a declared name', items['NOTA'])
  check(items['ESCREVA'] and items['ESCREVA'].kind == 14, 'a keyword', items['ESCREVA'])
  local se = items['SE … FIM_SE']
  check(se and se.kind == 15 and se.insertTextFormat == 2 and se.insertText == 'SE ${1:expressão} ENTAO\n  $0\nFIM_SE',
    'the SE block snippet', se)
  local para = items['PARA … FIM_PARA']
  check(para and para.insertText == 'PARA ${1:nome} DE ${2:expressão} ATE ${3:expressão}\n  $0\nFIM_PARA',
    'the PARA block snippet', para)
  local repita = items['REPITA … ATE_QUE']
  check(repita and repita.insertText == 'REPITA\n  $0\nATE_QUE ${1:expressão}', 'the REPITA ... ATE_QUE snippet', repita)
  check(items['ENQUANTO … FIM_ENQUANTO'] ~= nil and items['ENQUANTO'] ~= nil, 'the full dialect has ENQUANTO', nil)
  check(items['ABS'] == nil, 'a reserved word no command uses is not offered', items['ABS'])
  -- Every keyword offered has a meaning of its own in data/palavras.tsv, and every word of the
  -- table is one the full dialect offers.
  local bare = {}
  for label, item in pairs(items) do
    if item.kind == 14 and (item.detail == nil or item.detail == '' or item.detail == meaning('*') or
        item.detail ~= meaning(label)) then
      table.insert(bare, label)
    end
  end
  check(#bare == 0, 'each keyword offered has its own meaning', bare)
  local unknown = {}
  for _, line in ipairs(vim.fn.readfile(source_dir .. '/data/palavras.tsv')) do
    local w = line:match('^([^\t]+)\t')
    if w ~= 'palavra' and w ~= '*' and (items[w] == nil or items[w].kind ~= 14) then table.insert(unknown, w) end
  end
  check(#unknown == 0, 'each word of the table is a keyword of the language', unknown)
  local abs = request(full, buf, 'textDocument/hover', at(uri, 0, 0))
  check(abs and abs.contents.value == 'ALGORITMO: ' .. meaning('ALGORITMO'), 'hover on ALGORITMO', abs)

  -- A file in code page 850, opened as such: the client hands the server UTF-8, the columns
  -- are characters, and the corrected line goes back to the file in code page 850 (byte 130
  -- is é there).
  local cp850_path = dir .. '/cp850.alg'
  vim.fn.writefile({ 'ALGORITMO M', 'DECLARE', 'MEDIA NUMERICO', 'FIM_DECLARE', 'MEDIA <- 1',
    'ESCREVA "M\130dia:", MEDA', 'FIM_ALGORITMO.' }, cp850_path)
  vim.cmd('edit ++enc=cp850 ' .. vim.fn.fnameescape(cp850_path))
  local buf7 = vim.api.nvim_get_current_buf()
  local uri7 = vim.uri_from_fname(cp850_path)
  vim.lsp.buf_attach_client(buf7, full)
  local d7 = diagnostics(buf7, uri7)
  check(#d7 == 1 and d7[1].range.start.line == 5 and d7[1].range.start.character == 18 and
    d7[1].range['end'].character == 22, 'a code page 850 file: the range in characters', d7)
  local a7 = request(full, buf7, 'textDocument/codeAction', {
    textDocument = { uri = uri7 },
    range = { start = { line = 5, character = 0 }, ['end'] = { line = 5, character = 0 } },
    context = { diagnostics = d7 },
  }) or {}
  check(#a7 == 1 and a7[1].edit.changes[uri7][1].newText == 'ESCREVA "Média:", MEDIA', 'its fix, in UTF-8', a7)
  if #a7 == 1 then
    vim.lsp.util.apply_workspace_edit(a7[1].edit, 'utf-16')
    vim.cmd('silent write')
    local bytes = vim.fn.readfile(cp850_path, 'b')[6]
    check(bytes == 'ESCREVA "M\130dia:", MEDIA', 'saved again in code page 850', bytes)
  end

  -- A fix that the server cannot confirm is not offered: this line has a second mistake, so
  -- the corrected line would still fail.
  local buf2, uri2 = open(full, 'duas.alg', {
    'ALGORITMO DUAS', 'DECLARE', 'NOTA, MEDIA NUMERICO', 'FIM_DECLARE', 'ESCREVA MEDA, NOTTA', 'FIM_ALGORITMO.',
  })
  local d2 = diagnostics(buf2, uri2)
  check(#d2 == 1 and d2[1].code == 'nome_parecido' and d2[1].range.start.line == 4 and d2[1].range.start.character == 8,
    'the first mistake of the line', d2)
  check(#d2 == 1 and not d2[1].message:find('ESCREVA MEDIA, NOTTA', 1, true), 'no unchecked corrected line in its text',
    d2[1] and d2[1].message)
  local a2 = request(full, buf2, 'textDocument/codeAction', {
    textDocument = { uri = uri2 },
    range = { start = { line = 4, character = 0 }, ['end'] = { line = 4, character = 0 } },
    context = { diagnostics = d2 },
  })
  check(a2 ~= nil and #a2 == 0, 'no code action for an unchecked fix', a2)

  -- An accepted program with an endless loop: checked, never run.
  local buf3, uri3 = open(full, 'laco.alg', {
    'ALGORITMO LACO', 'DECLARE', 'A NUMERICO', 'FIM_DECLARE', 'A <- 1', 'ENQUANTO A = 1', 'A <- 1', 'FIM_ENQUANTO',
    'FIM_ALGORITMO.',
  })
  check(#diagnostics(buf3, uri3) == 0, 'an endless loop is read, not run', nil)

  -- The dialect: PARA is a name only in the reduced one.
  local lite_program = { 'ALGORITMO P', 'DECLARE', 'PARA NUMERICO', 'FIM_DECLARE', 'PARA <- 1', 'ESCREVA PARA', 'FIM_ALGORITMO.' }
  local buf4, uri4 = open(full, 'para_completo.alg', lite_program)
  local d4 = diagnostics(buf4, uri4)
  check(#d4 == 1 and d4[1].range.start.line == 2, 'in the full dialect PARA is reserved', d4)
  local commented = vim.deepcopy(lite_program)
  commented[1] = 'ALGORITMO P { dialeto: reduzido }'
  local buf5, uri5 = open(full, 'para_comentario.alg', commented)
  check(#diagnostics(buf5, uri5) == 0, 'the first-line comment chooses the reduced dialect', published[uri5])
  local lite_items = labels(request(full, buf5, 'textDocument/completion', at(uri5, 4, 0)))
  check(lite_items['ENQUANTO … FIM_ENQUANTO'] == nil and lite_items['PARA … FIM_PARA'] == nil and
    lite_items['REPITA … FIM_REPITA'] ~= nil, 'the reduced dialect offers no ENQUANTO or PARA', nil)

  -- The setting changed by the client: the open programs are read again in the new dialect.
  vim.lsp.get_client_by_id(full).notify('workspace/didChangeConfiguration', { settings = { alg = { dialeto = 'reduzido' } } })
  local again = vim.wait(20000, function() return #published[uri4].diagnostics == 0 end, 5)
  check(again, 'workspace/didChangeConfiguration switches the dialect', published[uri4])

  local lite = start({ alg = { dialeto = 'reduzido' } })
  local buf6, uri6 = open(lite, 'para_opcao.alg', lite_program)
  check(#diagnostics(buf6, uri6) == 0, 'the setting alg.dialeto chooses the reduced dialect', published[uri6])

  vim.lsp.stop_client({ full, lite })
  vim.wait(5000, function() return #vim.lsp.get_active_clients() == 0 end, 10)
end

local ok, err = pcall(main)
if not ok then
  failures = failures + 1
  say('FAIL: ' .. tostring(err))
end
if failures > 0 then
  say('lsp: ' .. failures .. ' checks failed')
  vim.cmd('cquit 1')
else
  say('lsp: all checks passed')
  vim.cmd('qall!')
end
