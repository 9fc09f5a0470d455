#pragma once
// Shader objects made from a record of the shader cache, with the constant slots their
// key asks for.
class CKStream;
class CShader;
class CShaderKey;
class CPixelShader;
class CVertexShader;

// Read the record's token count and tokens (into the shared token buffer) and make the
// shader. Null when the device refuses the tokens (they are consumed all the same), when
// the record cannot be read (the stream is then marked), or when the heap is exhausted.
CVertexShader* CreateVertexShader(const CShaderKey& a_Key, CKStream* a_pStream);
CPixelShader* CreatePixelShader(const CShaderKey& a_Key, CKStream* a_pStream);

// The slots a key gives a shader of each stage, appended in the order they are set.
// a_bAlternate is the shader manager's alternate layout switch. False when the heap
// cannot grow the list.
bool AppendVertexConstants(CShader* a_pShader, const CShaderKey& a_Key, bool a_bAlternate);
bool AppendPixelConstants(CShader* a_pShader, const CShaderKey& a_Key, bool a_bAlternate);
