// First gesture: a name and a role make a quick-mode invitation; the folded options
// give a WhatsApp number, the network's name, or initial credentials (custom mode).
import { useState } from 'react';
import { Bouton } from '../commun/ui/Bouton';
import { Champ } from '../commun/ui/Champ';
import { useCoquille } from '../coquille/contexte';
import { inviterCollaborateur } from './actions';
import { definirMessageEquipe } from './equipe';

interface Props {
  reseau: string;
  definirReseau: (v: string) => void;
}

const ROLES_INVITATION = [
  ['gestionnaire', 'Gestionnaire (écriture + suppression + audit)'],
  ['operateur', 'Opérateur (saisie, sans suppression)'],
  ['lecteur', 'Lecteur (consultation seule)'],
] as const;

export function FormulaireInvitation({ reseau, definirReseau }: Props) {
  const c = useCoquille();
  const { rechargerComptes } = c;
  const [nom, setNom] = useState('');
  const [role, setRole] = useState('operateur');
  const [identifiant, setIdentifiant] = useState('');
  const [pin, setPin] = useState('');
  const [motDePasse, setMotDePasse] = useState('');
  const [whatsapp, setWhatsapp] = useState(c.indicatifTelephone);
  const [enCours, setEnCours] = useState(false);

  const inviter = async () => {
    setEnCours(true);
    try {
      const r = await inviterCollaborateur({ nom, role, identifiant, pin, motDePasse, whatsapp }, c.utilisateur);
      definirMessageEquipe(r.message);
      if (r.ok) {
        setNom('');
        setIdentifiant('');
        setPin('');
        setMotDePasse('');
        await rechargerComptes();
      }
    } catch (e) {
      definirMessageEquipe(`Invitation impossible : ${e instanceof Error ? e.message : String(e)}`);
    } finally {
      setEnCours(false);
    }
  };

  return (
    <section className="v-carte e-carte" aria-labelledby="equipe-inviter">
      <h2 id="equipe-inviter">Geste 1 — Inviter un collaborateur (nom + rôle, 15 min)</h2>
      <form
        className="v-grille"
        onSubmit={(e) => {
          e.preventDefault();
          void inviter();
        }}
      >
        <Champ libelle="Nom du collaborateur *" largeur="260px">
          {(id) => (
            <input
              id={id}
              className="v-saisie"
              placeholder="Ex. Aïcha Mabiala"
              autoComplete="off"
              value={nom}
              onChange={(e) => setNom(e.target.value)}
            />
          )}
        </Champ>
        {/* Choices shown whole, each on its own line when room is short: a list would cut them. */}
        <fieldset className="e-roles v-champ--plein">
          <legend className="v-champ__libelle">Rôle dans l'équipe *</legend>
          {ROLES_INVITATION.map(([valeur, libelle]) => (
            <label key={valeur} className="e-role">
              <input
                type="radio"
                name="role-invitation"
                value={valeur}
                checked={role === valeur}
                onChange={() => setRole(valeur)}
              />
              <span>{libelle}</span>
            </label>
          ))}
        </fieldset>
        <details className="e-replie v-champ--plein">
          <summary>Options facultatives (WhatsApp ou identifiants initiaux personnalisés)</summary>
          <div className="v-grille">
            <Champ libelle="Identifiant initial" largeur="200px">
              {(id) => (
                <input
                  id={id}
                  className="v-saisie"
                  autoComplete="off"
                  value={identifiant}
                  onChange={(e) => setIdentifiant(e.target.value)}
                />
              )}
            </Champ>
            <Champ libelle="PIN initial (6 chiffres)" largeur="160px">
              {(id) => (
                <input
                  id={id}
                  className="v-saisie"
                  type="password"
                  inputMode="numeric"
                  autoComplete="new-password"
                  value={pin}
                  onChange={(e) => setPin(e.target.value.replace(/\D+/g, '').slice(0, 6))}
                />
              )}
            </Champ>
            <Champ libelle="Mot de passe initial" largeur="200px">
              {(id) => (
                <input
                  id={id}
                  className="v-saisie"
                  type="password"
                  placeholder="6 caractères min."
                  autoComplete="new-password"
                  value={motDePasse}
                  onChange={(e) => setMotDePasse(e.target.value)}
                />
              )}
            </Champ>
            <Champ libelle="N° WhatsApp" largeur="200px">
              {(id) => (
                <input
                  id={id}
                  className="v-saisie"
                  type="tel"
                  value={whatsapp}
                  onChange={(e) => setWhatsapp(e.target.value)}
                />
              )}
            </Champ>
            <Champ libelle="Nom du réseau Wi-Fi ou partage" largeur="220px">
              {(id) => (
                <input id={id} className="v-saisie" value={reseau} onChange={(e) => definirReseau(e.target.value)} />
              )}
            </Champ>
          </div>
        </details>
        <div className="v-rangee v-champ--plein">
          <Bouton type="submit" variante="primaire" icone="equipe" disabled={enCours}>
            Inviter un collaborateur
          </Bouton>
        </div>
      </form>
    </section>
  );
}
