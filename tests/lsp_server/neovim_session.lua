-- Drives quorc-lsp from a real editor: headless Neovim opens the source,
-- takes the diagnostics it publishes, asks for a hover and a completion,
-- jumps to a definition, and writes what it saw as JSON to $QUORC_OUT.
local out = {}
local function finish()
  local file = assert(io.open(os.getenv('QUORC_OUT'), 'w'))
  file:write(vim.fn.json_encode(out))
  file:close()
  vim.cmd('qa!')
end

local ok, err = pcall(function()
  vim.cmd('edit ' .. vim.fn.fnameescape(os.getenv('QUORC_SRC')))
  local buf = vim.api.nvim_get_current_buf()
  local config = { name = 'quorc', cmd = { os.getenv('QUORC_LSP') }, root_dir = vim.fn.getcwd() }
  local client_id
  if vim.lsp.start then
    client_id = vim.lsp.start(config)
  else
    client_id = vim.lsp.start_client(config)
    vim.lsp.buf_attach_client(buf, client_id)
  end
  out.attached = client_id ~= nil

  out.diagnostics_in_time = vim.wait(10000, function() return #vim.diagnostic.get(buf) >= 2 end, 20)
  out.diagnostics = {}
  for _, d in ipairs(vim.diagnostic.get(buf)) do
    table.insert(out.diagnostics, { lnum = d.lnum, col = d.col, end_lnum = d.end_lnum, end_col = d.end_col,
                                    severity = d.severity, code = d.code, message = d.message })
  end

  local function request(method, line, character)
    local params = { textDocument = { uri = vim.uri_from_bufnr(buf) }, position = { line = line, character = character } }
    local answers = vim.lsp.buf_request_sync(buf, method, params, 5000) or {}
    for _, answer in pairs(answers) do return answer.result end
    return vim.NIL
  end
  local line = tonumber(os.getenv('QUORC_HOVER_LINE'))
  out.hover = request('textDocument/hover', line, tonumber(os.getenv('QUORC_HOVER_CHAR')))
  local completion = request('textDocument/completion', tonumber(os.getenv('QUORC_COMPLETE_LINE')),
                             tonumber(os.getenv('QUORC_COMPLETE_CHAR')))
  out.completions = {}
  for _, item in ipairs(completion.items or completion) do table.insert(out.completions, item.label) end

  -- The cursor on the label of a GOTO; the editor's own jump to its definition.
  local row = tonumber(os.getenv('QUORC_GOTO_LINE')) + 1
  vim.api.nvim_win_set_cursor(0, { row, tonumber(os.getenv('QUORC_GOTO_CHAR')) })
  vim.lsp.buf.definition()
  vim.wait(5000, function() return vim.api.nvim_win_get_cursor(0)[1] ~= row end, 20)
  out.after_jump = vim.api.nvim_win_get_cursor(0)

  vim.lsp.stop_client(client_id)
end)
if not ok then out.failure = tostring(err) end
finish()
