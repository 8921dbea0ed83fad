// The invitation link is offered only when a phone on the shop's network can open it.
import { describe, expect, it } from 'vitest';
import { adresseJoignable } from './InvitationAffichee';

describe('invitation link reachable from a phone', () => {
  it.each<[string, boolean]>([
    ['http://192.168.1.20:47820/rejoindre-equipe?invite=123456', true],
    ['http://10.0.0.7:47820/rejoindre-equipe?invite=123456&express=1', true],
    ['http://127.0.0.1:47820/rejoindre-equipe?invite=123456', false],
    ['http://127.4.5.6:47820/rejoindre-equipe?invite=123456', false],
    ['http://localhost:5173/rejoindre-equipe?invite=123456', false],
    ['http://[::1]:47820/rejoindre-equipe?invite=123456', false],
    ['http://0.0.0.0:47820/rejoindre-equipe?invite=123456', false],
    ['/rejoindre-equipe?invite=123456', false],
    ['', false],
  ])('%s → %s', (lien, attendu) => {
    expect(adresseJoignable(lien)).toBe(attendu);
  });
});
