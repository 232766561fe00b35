! Writes one number per input line under one edit descriptor, the way the
! compiler's own formatted output does it with ROUND='COMPATIBLE'.
!
! Input lines:  r <descriptor> <int64 bit pattern of a real(8)>
!               i <descriptor> <int32 value>
! Output lines: |<field>|
program numbers
  use, intrinsic :: iso_fortran_env, only: int32, int64, real64
  implicit none
  character(len=16) :: kind, desc
  integer(int64) :: bits
  integer(int32) :: ival
  integer :: ios, u
  character(len=200) :: line

  open(newunit=u, file='numbers.out', status='replace', round='compatible')
  do
    read(*, '(a)', iostat=ios) line
    if (ios /= 0) exit
    read(line, *) kind, desc
    if (kind == 'r') then
      read(line, *) kind, desc, bits
      write(u, '(a,' // trim(desc) // ',a)') '|', transfer(bits, 0.0_real64), '|'
    else
      read(line, *) kind, desc, ival
      write(u, '(a,' // trim(desc) // ',a)') '|', ival, '|'
    end if
  end do
  close(u)
end program numbers
