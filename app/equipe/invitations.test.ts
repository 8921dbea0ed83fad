import { beforeEach, describe, expect, it, vi } from 'vitest';
import { baseNeuve } from '../donnees/test-outils';
import {
  avecInvitation,
  consommer,
  creerInvitation,
  ecrireInvitations,
  genererCodeInvitation,
  identifiantDepuisNom,
  lireInvitations,
  messageInvitationWhatsApp,
  validerInvitation,
  type Invitation,
} from './invitations';

const compte = { id: 'c1', identifiant: 'awa', nom_complet: 'Awa Diallo' };
const T0 = new Date('2026-03-01T10:00:00.000Z');

describe('identifiantDepuisNom', () => {
  it.each([
    ['Équipe Dépôt N°2', [], 'equipe_depot_n_2'],
    ['Équipe Dépôt N°2', ['equipe_depot_n_2'], 'equipe_depot_n_2_2'],
    ['Équipe Dépôt N°2', ['EQUIPE_DEPOT_N_2', 'equipe_depot_n_2_2'], 'equipe_depot_n_2_3'],
    ['?!…', [], 'equipier'],
    ['***', ['equipier'], 'equipier_2'],
    ['Abcdefghijklmnopqrstuvwxy', [], 'abcdefghijklmnopqrst'],
    ['  Aïcha   Mabiala-Ngoma ', [], 'aicha_mabiala_ngoma'],
  ])('%s with %j taken gives %s', (nom, pris, attendu) => {
    expect(
      identifiantDepuisNom(
        nom,
        pris.map((identifiant) => ({ identifiant })),
      ),
    ).toBe(attendu);
  });
});

describe('invitations', () => {
  it('codes are six digits drawn from the secure source', () => {
    const vus = new Set(Array.from({ length: 200 }, genererCodeInvitation));
    for (const c of vus) expect(c).toMatch(/^\d{6}$/);
    expect(vus.size).toBeGreaterThan(190);
    // 7 + 4294 × 1000000 (still a 32-bit value) leaves 7: modulo, padded to six digits.
    const n = 4294 * 1000000 + 7;
    vi.spyOn(globalThis.crypto, 'getRandomValues').mockImplementationOnce((a: ArrayBufferView) => {
      new DataView(a.buffer, a.byteOffset).setUint32(0, n);
      return a;
    });
    expect(genererCodeInvitation()).toBe('000007');
  });

  it('carries its link, with "&express=1" in quick mode only, and a 15-minute expiry', () => {
    const rapide = creerInvitation(compte, '+242 06', 'http://192.168.1.20:47820//', true, T0, '042817');
    expect(rapide.lien_local).toBe('http://192.168.1.20:47820/rejoindre-equipe?invite=042817&express=1');
    expect([rapide.expire_le, rapide.expire_le_ms, rapide.statut]).toEqual([
      '2026-03-01T10:15:00.000Z',
      T0.getTime() + 900000,
      'active',
    ]);
    const perso = creerInvitation(compte, '', 'http://127.0.0.1:5173', false, T0, '111111');
    expect(perso.lien_local).toBe('http://127.0.0.1:5173/rejoindre-equipe?invite=111111');
  });

  it.each([
    ['valid at exactly 15 minutes', {}, '042817', 900000, null],
    ['a code with surrounding spaces', {}, ' 042817 ', 0, null],
    [
      'expired 15 minutes and 1 ms later',
      {},
      '042817',
      900001,
      'Cette invitation de 15 minutes a expiré. Demandez-en une nouvelle au propriétaire.',
    ],
    ['cancelled, even before expiry', { statut: 'annulee' }, '042817', 0, 'Cette invitation a été annulée.'],
    ['used', { statut: 'consommee' }, '042817', 0, 'Cette invitation a déjà été utilisée.'],
    ['a wrong code', {}, '042818', 0, "Code d'invitation incorrect."],
    ['reserved by a waiting request is still valid', { statut: 'reservee' }, '042817', 0, null],
  ])('%s', (_nom, modif, code, apres, raison) => {
    const inv = { ...creerInvitation(compte, '', 'http://h', true, T0, '042817'), ...modif };
    const r = validerInvitation(inv, code, new Date(T0.getTime() + apres));
    expect(r).toEqual(raison ? { valide: false, raison } : { valide: true });
  });

  it('the WhatsApp message, line by line', () => {
    const inv = creerInvitation(compte, '', 'http://h', true, new Date(2026, 2, 1, 9, 5), '042817');
    expect(messageInvitationWhatsApp('VESTRA Orvalis', inv, '', 'Moussa').split('\n')).toEqual([
      "*VESTRA | Rejoindre l'équipe en 3 gestes*",
      '',
      'Bonjour *Awa Diallo*,',
      '',
      'Votre accès collaborateur à *VESTRA Orvalis* est prêt.',
      '',
      '*1.* Connectez votre appareil à *le même Wi-Fi ou le partage de connexion du patron*.',
      "*2.* Ouvrez *VESTRA Orvalis*, touchez *Rejoindre mon équipe* et tapez le code à 6 chiffres : *042817* (valable 15 minutes jusqu'à 09:20).",
      '*3.* Moussa appuie sur *Accepter* sur son écran : vos données sont immédiatement synchronisées.',
    ]);
    expect(messageInvitationWhatsApp('X', inv, 'Boutique 5G', 'M').split('\n')[6]).toBe(
      '*1.* Connectez votre appareil à *Boutique 5G*.',
    );
  });
});

describe('the stored list', () => {
  beforeEach(baseNeuve);

  it('keeps the 30 newest, newest first, and marks every copy of a code used', async () => {
    let liste: Invitation[] = [];
    for (let i = 0; i < 31; i++) {
      liste = avecInvitation(liste, creerInvitation(compte, '', 'http://h', true, T0, String(i).padStart(6, '0')));
    }
    expect(liste).toHaveLength(30);
    expect([liste[0].code, liste[29].code]).toEqual(['000030', '000001']);
    const double = avecInvitation(liste, creerInvitation(compte, '', 'http://h', true, T0, '000005'));
    expect(consommer(double, '000005').filter((i) => i.statut === 'consommee')).toHaveLength(2);
    expect(await lireInvitations()).toBeNull();
    await ecrireInvitations(liste);
    expect(await lireInvitations()).toEqual(liste);
  });
});
