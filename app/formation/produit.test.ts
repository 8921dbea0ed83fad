// Support contacts: a stand-in value from the maker's file is never shown as a real one.
import { describe, expect, it } from 'vitest';
import produit from '../../produit.json';
import { htmlTitre, donneesDiplome } from './titre';
import { numeroConfigure, portailConfigure, WHATSAPP, PORTAIL } from './produit';

const MEDIAS = { logo: 'data:,', signature: 'data:,', cachet: 'data:,' };

describe('support contacts', () => {
  it.each<[unknown, string]>([
    ['+242 06 512 34 87', '+242 06 512 34 87'],
    ['+242065123487', '+242065123487'],
    ['+242060000000', ''],
    ['+243 000 000 000', ''],
    ['0000000000', ''],
    ['+111111111111', ''],
    ['', ''],
    ['   ', ''],
    ['+242 06', ''],
    ['+1234567890123456', ''],
    [undefined, ''],
    [242065123487, ''],
  ])('number %j reads as %j', (valeur, attendu) => {
    expect(numeroConfigure(valeur)).toBe(attendu);
  });

  it.each<[unknown, string]>([
    ['www.vestra-logiciels.cg', 'www.vestra-logiciels.cg'],
    ['https://vestra-logiciels.cg/assistance', 'https://vestra-logiciels.cg/assistance'],
    ['www.vestra.example', ''],
    ['https://portail.example.com/', ''],
    ['vestra.test', ''],
    ['support.invalid', ''],
    ['localhost', ''],
    ['http://localhost:8080', ''],
    ['', ''],
    ['à compléter', ''],
    [null, ''],
  ])('portal %j reads as %j', (valeur, attendu) => {
    expect(portailConfigure(valeur)).toBe(attendu);
  });

  it("the shipped file's stand-in values give no contact, and a certificate names none", () => {
    expect(WHATSAPP).toBe(numeroConfigure(produit.whatsappSupport));
    expect(PORTAIL).toBe(portailConfigure(produit.portail));
    const html = htmlTitre(donneesDiplome('Awa Mabiala'), MEDIAS);
    if (WHATSAPP) expect(html).toContain(`WhatsApp officiel : ${WHATSAPP}`);
    else expect(html).not.toContain('WhatsApp');
  });
});
